#include "cli/HostedWords.h"

#include "host/HostRules.h"

const char kHostedFields[] = "app, dir, args, stdout, stderr, rotate-bytes, exit, restart-delay";

namespace
{
struct ExitWord {
    const char* word;
    hosted::ExitAction action;
};

const ExitWord kExitWords[] = {{"restart", hosted::ExitAction::Restart},
                               {"ignore", hosted::ExitAction::Ignore},
                               {"exit", hosted::ExitAction::Exit}};

// The fields that take one text, with the setting each one changes.
struct TextField {
    const char* field;
    std::optional<std::string> hosted::SettingsChange::*setting;
};

const TextField kTextFields[] = {{"app", &hosted::SettingsChange::application},
                                 {"dir", &hosted::SettingsChange::directory},
                                 {"stdout", &hosted::SettingsChange::stdoutPath},
                                 {"stderr", &hosted::SettingsChange::stderrPath}};

struct NumberField {
    const char* field;
    std::optional<DWORD> hosted::SettingsChange::*setting;
    const char* unit;
};

const NumberField kNumberFields[] = {{"rotate-bytes", &hosted::SettingsChange::rotateBytes, "bytes"},
                                     {"restart-delay", &hosted::SettingsChange::restartDelay, "milliseconds"}};

bool Refuse(const std::string& text, std::string& problem)
{
    problem = text;
    return false;
}
} // namespace

bool IsHostedField(const std::string& field)
{
    if (field == "args" || field == "exit")
        return true;
    for (const TextField& row : kTextFields)
        if (field == row.field)
            return true;
    for (const NumberField& row : kNumberFields)
        if (field == row.field)
            return true;
    return false;
}

bool ParseHostedField(const std::string& field, const std::vector<std::string>& values, hosted::SettingsChange& change,
                      std::string& problem)
{
    if (field == "args") {
        const bool none = values.empty() || (values.size() == 1 && values[0].empty());
        change.parameters = none ? std::string() : JoinArguments(values);
        return true;
    }
    if (values.size() != 1)
        return Refuse(field + " takes one value.", problem);
    const std::string& value = values[0];
    for (const TextField& row : kTextFields) {
        if (field != row.field)
            continue;
        // Without a program there is nothing to host: only the others fall back to a default.
        if (field == "app" && value.empty())
            return Refuse("app takes the program to run; it cannot be empty.", problem);
        change.*row.setting = value;
        return true;
    }
    for (const NumberField& row : kNumberFields) {
        if (field != row.field)
            continue;
        DWORD number = 0;
        if (!ParseDword(value, number))
            return Refuse(field + " takes a whole number of " + row.unit + " from 0 to 4294967295.", problem);
        change.*row.setting = number;
        return true;
    }
    if (field == "exit") {
        hosted::ExitAction action = hosted::ExitAction::Restart;
        if (!ExitActionFromWord(value, action))
            return Refuse("exit takes restart, ignore or exit.", problem);
        change.exit = action;
        return true;
    }
    return Refuse("Unknown hosted field: " + field + " (" + kHostedFields + ").", problem);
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
    if (text.empty())
        return false;
    unsigned long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
        if (number > MAXDWORD)
            return false;
    }
    value = static_cast<DWORD>(number);
    return true;
}

bool ExitActionFromWord(const std::string& word, hosted::ExitAction& action)
{
    for (const ExitWord& row : kExitWords) {
        if (word == row.word) {
            action = row.action;
            return true;
        }
    }
    return false;
}

std::string ExitActionWord(hosted::ExitAction action)
{
    for (const ExitWord& row : kExitWords)
        if (row.action == action)
            return row.word;
    return std::string();
}
