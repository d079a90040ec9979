#pragma once
// The words of `korvaldc set NAME recovery ACTION...`: each action `none`,
// `restart/MS`, `run/MS` or `reboot/MS` (first failure, second, subsequent...),
// and the extra words `reset=SECONDS` and `command=TEXT`. Pure: no SCM call.
#include <windows.h>

#include <string>
#include <vector>

namespace settings
{

struct RecoveryWords {
    struct Action {
        SC_ACTION_TYPE type = SC_ACTION_NONE;
        DWORD delayMs = 0;
    };
    std::vector<Action> actions;
    bool resetGiven = false;
    DWORD resetSeconds = 0;
    bool commandGiven = false;
    std::string command;
};

// The longest delays the properties window allows (71582 minutes, 49710 days),
// so that the SCM's millisecond and second fields cannot overflow.
const DWORD kMaxRecoveryDelayMs = 71582UL * 60 * 1000;
const DWORD kMaxResetSeconds = 49710UL * 24 * 60 * 60;

// Parses the words; on a word it cannot take, returns false and says why in `problem`.
bool ParseRecoveryWords(const std::vector<std::string>& words, RecoveryWords& recovery, std::string& problem);

} // namespace settings
