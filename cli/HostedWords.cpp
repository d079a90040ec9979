#include "cli/HostedWords.h"

#include <cctype>

#include "cli/Output.h"
#include "host/BatchCommandLine.h"
#include "host/HostRules.h"
#include "services/hosting/ProcessRules.h"

namespace
{
// Usage lines are wrapped at this width.
const size_t kUsageWidth = 120;

bool Refuse(const std::string& text, std::string& problem)
{
    problem = text;
    return false;
}

// The exit actions' names are plain ASCII.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An exit action's words: its names in lower case.
std::vector<std::string> ChoiceWords(const hosted::Value& value)
{
    std::vector<std::string> words;
    for (const std::string& name : hosted::ChoiceNames(value))
        words.push_back(Lower(name));
    return words;
}

// "a, b or c" with `last` before the last one; "a|b|c" with "|" for both.
std::string Listed(const std::vector<std::string>& words, const char* between, const char* last)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? last : between) + words[i];
    return text;
}

const char kOn[] = "on";
const char kOff[] = "off";

std::vector<std::string> PriorityWords()
{
    std::vector<std::string> words;
    for (const hosted::PriorityName& name : hosted::PriorityNames())
        words.push_back(name.word);
    return words;
}

std::vector<std::string> StopStepWords()
{
    std::vector<std::string> words;
    for (const hosted::StopStep& step : hosted::StopSteps())
        words.push_back(step.word);
    return words;
}

// The change's text for a word of a value whose form has words of its own;
// false with the problem when the word is not one of them.
bool TextOfFormWord(const hosted::Value& value, const std::string& field, const std::string& word, std::string& text,
                    std::string& problem)
{
    hosted::Settings parsed;
    switch (value.form) {
    case hosted::Form::Switch:
        if (word != kOn && word != kOff)
            return Refuse(field + " takes on or off.", problem);
        text = word == kOn ? "1" : "0";
        return true;
    case hosted::Form::Priority:
        // korvaldc's own words only, as the exit actions.
        if (Lower(word) != word || !hosted::SetText(value, word, &parsed) || word != hosted::TextOf(value, parsed))
            return Refuse(field + " takes " + Listed(PriorityWords(), ", ", " or ") + ".", problem);
        text = word;
        return true;
    case hosted::Form::Affinity:
        // All processors is no list at all: the value is removed.
        if (word == "all") {
            text.clear();
            return true;
        }
        if (word.empty() || !hosted::SetText(value, word, &parsed))
            return Refuse(field + " takes all or a list of processors from 0 to " +
                              std::to_string(hosted::kMaxProcessors - 1) + " such as 0-1,3.",
                          problem);
        text = hosted::TextOf(value, parsed);
        return true;
    case hosted::Form::StopSkip: {
        DWORD bits = 0;
        if (!hosted::ParseStopSkip(word, &bits))
            return Refuse(field + " takes none or " + Listed(StopStepWords(), ", ", " and ") + ", joined by commas.",
                          problem);
        text = std::to_string(bits);
        return true;
    }
    case hosted::Form::Size:
        if (!hosted::SetText(value, word, &parsed))
            return Refuse(field + " takes a whole number of " + value.unit + " from 0 to 18446744073709551615.",
                          problem);
        text = hosted::TextOf(value, parsed);
        return true;
    case hosted::Form::RotateAt:
        // Never is no boundary at all: the value is removed.
        if (word == "never") {
            text.clear();
            return true;
        }
        if (word.empty() || !hosted::SetText(value, word, &parsed))
            return Refuse(field + " takes hourly, daily or never.", problem);
        text = hosted::TextOf(value, parsed);
        return true;
    case hosted::Form::Plain:
    case hosted::Form::Environment: break;
    }
    return false;
}

// The change's text for the field's one word; false with the problem when the word is not one the field takes.
bool TextOfWord(const hosted::Value& value, const std::string& field, const std::string& word, std::string& text,
                std::string& problem)
{
    if (value.form != hosted::Form::Plain)
        return TextOfFormWord(value, field, word, text, problem);
    switch (value.kind()) {
    case hosted::Kind::Text:
    case hosted::Kind::List:
        // Without a program there is nothing to host: only the others fall back to a default.
        if (value.required && word.empty())
            return Refuse(field + " takes " + value.what + "; it cannot be empty.", problem);
        text = word;
        return true;
    case hosted::Kind::Number: {
        DWORD number = 0;
        if (!ParseDword(word, number))
            return Refuse(field + " takes a whole number of " + value.unit + " from 0 to 4294967295.", problem);
        text = std::to_string(number);
        return true;
    }
    case hosted::Kind::Choice: {
        const std::vector<std::string> words = ChoiceWords(value);
        for (size_t i = 0; i < words.size(); ++i) {
            if (word == words[i]) {
                text = hosted::ChoiceNames(value)[i];
                return true;
            }
        }
        return Refuse(field + " takes " + Listed(words, ", ", " or ") + ".", problem);
    }
    }
    return false;
}

// Words joined by blanks, broken into lines no longer than the width.
std::string Wrapped(const std::string& text)
{
    std::string out, line, word;
    const auto flush = [&] {
        if (word.empty())
            return;
        if (!line.empty() && line.size() + 1 + word.size() > kUsageWidth) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        if (c == ' ')
            flush();
        else
            word += c;
    }
    flush();
    return out + line;
}
} // namespace

std::string HostedFields()
{
    std::vector<std::string> words;
    for (const hosted::Value& value : hosted::Values())
        if (value.word)
            words.push_back(value.word);
    return Listed(words, ", ", ", ");
}

bool IsHostedField(const std::string& field)
{
    return hosted::FindWord(field) != nullptr;
}

bool ParseHostedField(const std::string& field, const std::vector<std::string>& values, hosted::SettingsChange& change,
                      std::string& problem, const hosted::StoredSettings* stored)
{
    const hosted::Value* value = hosted::FindWord(field);
    if (!value)
        return Refuse("Unknown hosted field: " + field + " (" + HostedFields() + ").", problem);
    if (value->words == hosted::Words::Arguments) {
        const bool none = values.empty() || (values.size() == 1 && values[0].empty());
        host::BatchRun batch;
        if (stored && host::FindBatchRun(stored->application, stored->parameters, &batch)) {
            const std::string refused = none ? std::string() : BatchArgumentsProblem(values);
            if (!refused.empty())
                return Refuse(refused, problem);
            // The interpreter's words up to the file stay: without them cmd runs no file.
            std::string head = stored->parameters.substr(0, stored->parameters.size() - batch.arguments.size());
            while (!head.empty() && (head.back() == ' ' || head.back() == '\t'))
                head.pop_back();
            const std::string arguments = none ? std::string() : host::JoinBatchArguments(values);
            change.Set(value->name, head + (head.empty() || arguments.empty() ? "" : " ") + arguments);
            return true;
        }
        change.Set(value->name, none ? std::string() : JoinArguments(values));
        return true;
    }
    if (value->words == hosted::Words::Entries) {
        const bool none = values.size() == 1 && values[0].empty();
        for (const std::string& entry : values)
            if (value->form == hosted::Form::Environment && !none && !hosted::IsEnvironmentEntry(entry))
                return Refuse(field + " takes NAME=VALUE entries: \"" + entry + "\" is none.", problem);
        change.Set(value->name, Listed(values, "\n", "\n"));
        return true;
    }
    if (values.size() != 1)
        return Refuse(field + " takes one value.", problem);
    std::string text;
    if (!TextOfWord(*value, field, values[0], text, problem))
        return false;
    change.Set(value->name, text);
    // A size alone turns rotation on, while the program runs, as Korvald's
    // rotation always was; no size turns it off.
    if (value->name == std::string(hosted::kAppRotateBytes)) {
        const bool on = text != "0";
        change.Set(hosted::kAppRotateFiles, on ? "1" : "0");
        if (on)
            change.Set(hosted::kAppRotateOnline, "1");
    }
    return true;
}

namespace
{
// What the usage shows after a field's word.
std::string UsageOf(const hosted::Value& value)
{
    if (value.kind() == hosted::Kind::Choice)
        return Listed(ChoiceWords(value), "|", "|");
    switch (value.form) {
    case hosted::Form::Switch: return std::string(kOn) + "|" + kOff;
    case hosted::Form::Priority: return Listed(PriorityWords(), "|", "|");
    case hosted::Form::StopSkip: return "none|" + Listed(StopStepWords(), ",", ",");
    default: return value.usage;
    }
}
} // namespace

std::string HostedFieldsUsage()
{
    std::string fields;
    std::vector<std::string> removable;
    for (const hosted::Value& value : hosted::Values()) {
        if (!value.word)
            continue;
        fields += (fields.empty() ? "" : ", ") + std::string(value.word) + " " + UsageOf(value);
        const bool text = value.kind() == hosted::Kind::Text || value.kind() == hosted::Kind::List;
        if (text && !value.required && value.form != hosted::Form::Affinity && value.form != hosted::Form::RotateAt)
            removable.push_back(value.word);
    }
    return Wrapped("For a service run by Korvald's host: " + fields + ". An empty text removes " +
                   Listed(removable, ", ", " or ") + ", so that its default applies.");
}

std::string HostedJsonText(const hosted::Value& value, const hosted::Settings& settings)
{
    const std::string text = hosted::TextOf(value, settings);
    return value.kind() == hosted::Kind::Choice ? Lower(text) : text;
}

std::string HostedShown(const hosted::Value& value, const hosted::Settings& settings)
{
    const DWORD* number =
        value.kind() == hosted::Kind::Number ? &(settings.*std::get<DWORD hosted::Settings::*>(value.field)) : nullptr;
    if (value.form == hosted::Form::Switch)
        return *number ? kOn : kOff;
    if (value.form == hosted::Form::StopSkip)
        return *number ? Listed(hosted::StopSkipWords(*number), ", ", ", ") : "none";
    const std::string text = HostedJsonText(value, settings);
    const bool nothing = text.empty() || (value.kind() == hosted::Kind::Number && text == "0");
    if (nothing && value.shownEmpty)
        return value.shownEmpty;
    return value.shownBefore + text + value.shownAfter;
}

nlohmann::ordered_json HostedJson(const hosted::Value& value, const hosted::Settings& settings)
{
    using Json = nlohmann::ordered_json;
    switch (value.kind()) {
    case hosted::Kind::Number: {
        const DWORD number = settings.*std::get<DWORD hosted::Settings::*>(value.field);
        switch (value.form) {
        case hosted::Form::Switch: return number != 0;
        case hosted::Form::StopSkip: return hosted::StopSkipWords(number);
        case hosted::Form::Priority:
            return hosted::PriorityWord(number) ? Json(hosted::PriorityWord(number)) : Json(number);
        case hosted::Form::Size: {
            ULONGLONG size = 0;
            hosted::ParseNumber64(hosted::TextOf(value, settings), &size);
            return size;
        }
        default: return number;
        }
    }
    case hosted::Kind::List: {
        Json entries = Json::array();
        for (const std::string& entry : settings.*std::get<std::vector<std::string> hosted::Settings::*>(value.field))
            entries.push_back(AnsiToUtf8(entry));
        return entries;
    }
    case hosted::Kind::Text:
        if (value.form == hosted::Form::Affinity && settings.affinity.empty())
            return "all";
        if (value.form == hosted::Form::RotateAt && settings.rotateAt.empty())
            return "never";
        return AnsiToUtf8(HostedJsonText(value, settings));
    case hosted::Kind::Choice: return HostedJsonText(value, settings);
    }
    return Json();
}

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        line += host::QuoteArgument(argument);
    }
    return line;
}

std::string JoinProgramArguments(const std::string& program, const std::vector<std::string>& arguments)
{
    return host::IsBatchFile(program) ? host::JoinBatchArguments(arguments) : JoinArguments(arguments);
}

std::string BatchArgumentsProblem(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (host::HoldsLineBreak(argument))
            return "A batch file's argument cannot hold a line break: cmd ends its command line there.";
    return std::string();
}

bool ParseDword(const std::string& text, DWORD& value)
{
    return hosted::ParseNumber(text, &value);
}

bool ExitActionFromWord(const std::string& word, hosted::ExitAction& action)
{
    // Only korvaldc's own words, not the stored names in any case.
    return Lower(word) == word && hosted::ParseExitAction(word, &action);
}

std::string ExitActionWord(hosted::ExitAction action)
{
    return Lower(hosted::ExitActionName(action));
}
