#include "cli/OptionWords.h"

namespace
{
struct ValueWord {
    DWORD value;
    const char* word;
};

const ValueWord kStateWords[] = {{SERVICE_STOPPED, "stopped"},
                                 {SERVICE_START_PENDING, "start_pending"},
                                 {SERVICE_STOP_PENDING, "stop_pending"},
                                 {SERVICE_RUNNING, "running"},
                                 {SERVICE_CONTINUE_PENDING, "continue_pending"},
                                 {SERVICE_PAUSE_PENDING, "pause_pending"},
                                 {SERVICE_PAUSED, "paused"}};

const ValueWord kAcceptWords[] = {{SERVICE_ACCEPT_STOP, "stop"},
                                  {SERVICE_ACCEPT_PAUSE_CONTINUE, "pause_continue"},
                                  {SERVICE_ACCEPT_SHUTDOWN, "shutdown"}};
} // namespace

std::string StateWord(DWORD state)
{
    for (const ValueWord& row : kStateWords)
        if (row.value == state)
            return row.word;
    return std::string();
}

std::vector<std::string> AcceptsWords(DWORD controlsAccepted)
{
    std::vector<std::string> words;
    for (const ValueWord& row : kAcceptWords)
        if (controlsAccepted & row.value)
            words.push_back(row.word);
    return words;
}
