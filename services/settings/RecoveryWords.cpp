#include "services/settings/RecoveryWords.h"

#include "base/Decimal.h"

namespace settings
{
namespace
{
struct ActionWord {
    const char* word;
    SC_ACTION_TYPE type;
};

const ActionWord kActionWords[] = {
    {"restart", SC_ACTION_RESTART}, {"run", SC_ACTION_RUN_COMMAND}, {"reboot", SC_ACTION_REBOOT}};

// Digits only, ten at most, at most `max`.
bool ParseNumber(const std::string& text, DWORD max, DWORD& value)
{
    return text.size() <= 10 && base::ParseDecimal(text, max, &value);
}

bool StartsWith(const std::string& text, const char* prefix, std::string& rest)
{
    const std::string head(prefix);
    if (text.compare(0, head.size(), head) != 0)
        return false;
    rest = text.substr(head.size());
    return true;
}
} // namespace

bool ParseRecoveryWords(const std::vector<std::string>& words, RecoveryWords& recovery, std::string& problem)
{
    recovery = RecoveryWords();
    for (const std::string& word : words) {
        std::string rest;
        if (StartsWith(word, "reset=", rest)) {
            if (!ParseNumber(rest, kMaxResetSeconds, recovery.resetSeconds)) {
                problem = "reset= takes a whole number of seconds from 0 to " + std::to_string(kMaxResetSeconds) + ".";
                return false;
            }
            recovery.resetGiven = true;
            continue;
        }
        if (StartsWith(word, "command=", rest)) {
            recovery.command = rest;
            recovery.commandGiven = true;
            continue;
        }
        if (word == "none") {
            recovery.actions.push_back({SC_ACTION_NONE, 0});
            continue;
        }
        bool known = false;
        for (const ActionWord& action : kActionWords) {
            if (!StartsWith(word, action.word, rest) || rest.empty() || rest[0] != '/')
                continue;
            known = true;
            DWORD delay = 0;
            if (!ParseNumber(rest.substr(1), kMaxRecoveryDelayMs, delay)) {
                problem = std::string(action.word) + "/ takes a whole number of milliseconds from 0 to " +
                          std::to_string(kMaxRecoveryDelayMs) + ".";
                return false;
            }
            recovery.actions.push_back({action.type, delay});
        }
        if (!known) {
            problem = "Unknown recovery action: " + word +
                      " (none, restart/MS, run/MS, reboot/MS, reset=SECONDS, command=TEXT).";
            return false;
        }
    }
    return true;
}

} // namespace settings
