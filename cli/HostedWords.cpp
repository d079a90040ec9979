#include "cli/HostedWords.h"

#include "base/AsciiCase.h"
#include "cli/Output.h"
#include "host/BatchCommandLine.h"
#include "host/HostRules.h"

namespace
{
// Usage lines are wrapped at this width.
const size_t kUsageWidth = 120;

bool Refuse(const std::string& text, std::string& problem)
{
    problem = text;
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
    return hosted::Listed(words, ", ", ", ");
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
        if (!value->form->entries(*value, field, values, &problem))
            return false;
        change.Set(value->name, hosted::Listed(values, "\n", "\n"));
        return true;
    }
    if (values.size() != 1)
        return Refuse(field + " takes one value.", problem);
    std::string text;
    if (!value->form->word(*value, field, values[0], &text, &problem))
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

std::string HostedFieldsUsage()
{
    std::string fields;
    std::vector<std::string> removable;
    for (const hosted::Value& value : hosted::Values()) {
        if (!value.word)
            continue;
        fields += (fields.empty() ? "" : ", ") + std::string(value.word) + " " + value.form->usage(value);
        if (value.form->emptyRemoves(value))
            removable.push_back(value.word);
    }
    return Wrapped("For a service run by Korvald's host: " + fields + ". An empty text removes " +
                   hosted::Listed(removable, ", ", " or ") + ", so that its default applies.");
}

std::string HostedJsonText(const hosted::Value& value, const hosted::Settings& settings)
{
    return hosted::WordText(value, settings);
}

std::string HostedShown(const hosted::Value& value, const hosted::Settings& settings)
{
    return value.form->shown(value, settings);
}

nlohmann::ordered_json HostedJson(const hosted::Value& value, const hosted::Settings& settings)
{
    return value.form->json(value, settings);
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
    return base::LowerAscii(word) == word && hosted::ParseExitAction(word, &action);
}

std::string ExitActionWord(hosted::ExitAction action)
{
    return base::LowerAscii(hosted::ExitActionName(action));
}
