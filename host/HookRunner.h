#pragma once
// Runs one hook: its command line as written, with the host's account and
// environment and the hook's variables added, never with a window, its
// output read line by line, ended with its whole tree at its deadline.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace host
{

struct HookOutcome {
    DWORD error = 0;       // the Win32 error of a hook that could not be started; 0 when it ran
    bool timedOut = false; // ended at its deadline
    DWORD exitCode = 0;    // when it ran and was not ended
};

// `variables` are NAME=value entries added to the host's environment; `line`
// is given each line the hook writes to its output or error (UTF-8, as the
// hook wrote it). What the hook left running when it ended is ended too.
HookOutcome RunHook(const std::string& commandLine, const std::vector<std::string>& variables, DWORD deadline,
                    const std::function<void(const std::string&)>& line);

} // namespace host
