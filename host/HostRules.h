#pragma once
// The host's pure rules: command line, environment, process settings, the
// stop ladder and its times, restart delay and event lines.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "services/hosting/ProcessRules.h"

namespace host
{

// One argument as the C runtime splits it back: quoted when it has a blank,
// a tab or a quote (or is empty), with backslashes before a quote doubled.
std::string QuoteArgument(const std::string& argument);

// "<program>" <parameters> <each extra argument, quoted as one>. The
// program is always quoted, so a blank in its path cannot split it.
std::string BuildCommandLine(const std::string& program, const std::string& parameters,
                             const std::vector<std::string>& extraArguments);

// The text with each %NAME% that `block` defines replaced by its value (names
// compared without regard to case), as ExpandEnvironmentStrings does; a name
// it lacks stays as written. `block` is an environment block as below.
std::string ExpandIn(const char* block, const std::string& text);

// An environment block (NAME=value entries, each NUL-ended, one more NUL at the
// end) from the current one and the extra entries, set in order: each
// entry's value is expanded (ExpandIn) against the block as the entries
// before it left it, then replaces an entry of the same name (names compared
// without regard to case) or is added. Extra entries without "=" or with an
// empty name are skipped. `current` is a block of the same form. The entries
// are UTF-8.
std::string BuildEnvironmentBlock(const char* current, const std::vector<std::string>& extra);

// The program's environment: the host's own (`current`), or the replacement
// entries when there are any, with the extra entries applied on top as above.
// The replacement's entries are set in order too, each expanded against the
// host's own environment with the entries before it set (so that
// %SystemRoot% still reads), and only they stay in its block.
std::string ProgramEnvironment(const char* current, const std::vector<std::string>& replacement,
                               const std::vector<std::string>& extra);

// How the program's process is made: its creation flags, the priority class
// and processors set on it while it is suspended (Windows honours the class in
// the flags too; Wine only the later call), and one line for each setting that
// cannot be used as stored.
struct ProcessPlan {
    DWORD creationFlags = 0;
    DWORD priorityClass = NORMAL_PRIORITY_CLASS;
    ULONGLONG affinity = 0; // 0: every processor, left as inherited
    std::vector<std::string> problems;
};
// `machineProcessors` is the mask of the processors this machine has. A
// priority that is no class runs at normal; a CPU list that cannot be read, or
// names no processor the machine has, runs on all; one that names some it
// lacks runs on those it has. The program always gets a console of its own
// without a window (AppNoConsole included), so that Ctrl+C can reach it there
// alone.
ProcessPlan PlanProcess(DWORD priority, const std::string& affinity, ULONGLONG machineProcessors);

// The stop steps' times are the service's settings' (services/hosting).
using hosted::AddSaturated;
using hosted::kMaxStopStepWait;
using hosted::kStopMargin;
using hosted::kTerminateWait;

enum class StopMethod { Console, Window, Threads, Terminate };
struct StopStep {
    StopMethod method;
    DWORD wait; // ms the step waits for the program to end
};
// The steps a stop takes, in order: those whose kSkip* bit is not set, each
// with its wait capped at kMaxStopStepWait.
std::vector<StopStep> StopLadder(DWORD skip, DWORD consoleWait, DWORD windowWait, DWORD threadsWait);
// A setting line for each step wait above the cap (value name, stored ms).
std::vector<std::string> StopWaitProblems(const std::vector<std::pair<const char*, DWORD>>& waits);

// The delay before a restart. A run shorter than `throttle` ms doubles the
// throttled delay (from 250 ms or the restart delay, if longer, at the first
// short run) up to kMaxThrottledDelay; a long enough run clears it.
// `throttled` carries the state from one restart to the next.
DWORD NextRestartDelay(DWORD restartDelay, DWORD throttle, DWORD runMs, DWORD* throttled);

// "YYYY-MM-DD hh:mm:ss.mmm <text>" (no line end).
std::string EventLine(const SYSTEMTIME& time, const std::string& text);

} // namespace host
