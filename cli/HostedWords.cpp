#include "cli/HostedWords.h"

#include <cctype>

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

// The change's text for the field's one word; false with the problem when the word is not one the field takes.
bool TextOfWord(const hosted::Value& value, const std::string& field, const std::string& word, std::string& text,
                std::string& problem)
{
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
                      std::string& problem)
{
    const hosted::Value* value = hosted::FindWord(field);
    if (!value)
        return Refuse("Unknown hosted field: " + field + " (" + HostedFields() + ").", problem);
    if (value->words == hosted::Words::Arguments) {
        const bool none = values.empty() || (values.size() == 1 && values[0].empty());
        change.Set(value->name, none ? std::string() : JoinArguments(values));
        return true;
    }
    if (value->words == hosted::Words::Entries) {
        change.Set(value->name, Listed(values, "\n", "\n"));
        return true;
    }
    if (values.size() != 1)
        return Refuse(field + " takes one value.", problem);
    std::string text;
    if (!TextOfWord(*value, field, values[0], text, problem))
        return false;
    change.Set(value->name, text);
    return true;
}

std::string HostedFieldsUsage()
{
    std::string fields;
    std::vector<std::string> removable;
    for (const hosted::Value& value : hosted::Values()) {
        if (!value.word)
            continue;
        const std::string usage =
            value.kind() == hosted::Kind::Choice ? Listed(ChoiceWords(value), "|", "|") : value.usage;
        fields += (fields.empty() ? "" : ", ") + std::string(value.word) + " " + usage;
        if ((value.kind() == hosted::Kind::Text || value.kind() == hosted::Kind::List) && !value.required)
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
    const std::string text = HostedJsonText(value, settings);
    const bool nothing = text.empty() || (value.kind() == hosted::Kind::Number && text == "0");
    if (nothing && value.shownEmpty)
        return value.shownEmpty;
    return value.shownBefore + text + value.shownAfter;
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
