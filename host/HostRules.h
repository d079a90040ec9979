#pragma once
// The host's pure rules: command line, environment, process settings, the
// stop ladder and its times, restart delay and event lines.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "host/EnvironmentRules.h"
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
