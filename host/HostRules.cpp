#include "host/HostRules.h"

#include <cstdio>

#include "services/hosting/HostedSettings.h"
#include "services/hosting/ProcessRules.h"

namespace host
{
namespace
{
const DWORD kFirstThrottleBase = 250;

} // namespace

std::string QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes before the closing quote are doubled too.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string BuildCommandLine(const std::string& program, const std::string& parameters,
                             const std::vector<std::string>& extraArguments)
{
    std::string line = "\"" + program + "\"";
    if (!parameters.empty())
        line += " " + parameters;
    for (const std::string& argument : extraArguments)
        line += " " + QuoteArgument(argument);
    return line;
}

ProcessPlan PlanProcess(DWORD priority, const std::string& affinity, ULONGLONG machineProcessors)
{
    ProcessPlan plan;
    if (hosted::PriorityWord(priority)) {
        plan.priorityClass = priority;
    } else {
        plan.problems.push_back(std::string(hosted::kAppPriority) + " " + std::to_string(priority) +
                                " is not a priority class; normal is used");
    }
    ULONGLONG mask = 0;
    if (affinity.empty()) {
        // Every processor: nothing to set.
    } else if (!hosted::ParseAffinity(affinity, &mask)) {
        plan.problems.push_back(std::string(hosted::kAppAffinity) + " \"" + affinity +
                                "\" is not a list of processors; all processors are used");
    } else if (!(mask & machineProcessors)) {
        plan.problems.push_back(std::string(hosted::kAppAffinity) + " " + affinity +
                                " names no processor this machine has (it has " +
                                hosted::AffinityText(machineProcessors) + "); all processors are used");
    } else if (mask & ~machineProcessors) {
        // As the other wrapper does: the listed processors the machine has.
        plan.affinity = mask & machineProcessors;
        plan.problems.push_back(
            std::string(hosted::kAppAffinity) + " " + affinity + " names processors this machine lacks (it has " +
            hosted::AffinityText(machineProcessors) + "); it runs on " + hosted::AffinityText(plan.affinity));
    } else {
        plan.affinity = mask;
    }
    // Suspended so that the class, the processors and the job apply before
    // its first instruction.
    // A console of its own without a window, AppNoConsole or not: that value
    // only keeps the other wrapper from making a console for itself, and the
    // program's console is what the Ctrl+C step reaches.
    plan.creationFlags = CREATE_SUSPENDED | plan.priorityClass | CREATE_NO_WINDOW;
    return plan;
}

std::vector<StopStep> StopLadder(DWORD skip, DWORD consoleWait, DWORD windowWait, DWORD threadsWait)
{
    const struct {
        DWORD bit;
        StopMethod method;
        DWORD wait;
    } steps[] = {
        {hosted::kSkipConsole, StopMethod::Console, consoleWait},
        {hosted::kSkipWindow, StopMethod::Window, windowWait},
        {hosted::kSkipThreads, StopMethod::Threads, threadsWait},
        {hosted::kSkipTerminate, StopMethod::Terminate, kTerminateWait},
    };
    std::vector<StopStep> ladder;
    for (const auto& step : steps) {
        if (!(skip & step.bit))
            ladder.push_back({step.method, step.wait < kMaxStopStepWait ? step.wait : kMaxStopStepWait});
    }
    return ladder;
}

std::vector<std::string> StopWaitProblems(const std::vector<std::pair<const char*, DWORD>>& waits)
{
    std::vector<std::string> problems;
    for (const auto& wait : waits) {
        if (wait.second > kMaxStopStepWait)
            problems.push_back(std::string(wait.first) + " " + std::to_string(wait.second) +
                               " ms is above the longest wait of a stop step; " + std::to_string(kMaxStopStepWait) +
                               " is used");
    }
    return problems;
}

DWORD NextRestartDelay(DWORD restartDelay, DWORD throttle, DWORD runMs, DWORD* throttled)
{
    if (runMs >= throttle) {
        *throttled = 0;
        return restartDelay;
    }
    const DWORD base =
        *throttled ? *throttled : (restartDelay > kFirstThrottleBase ? restartDelay : kFirstThrottleBase);
    *throttled = base >= hosted::kMaxThrottledDelay / 2 ? hosted::kMaxThrottledDelay : base * 2;
    return *throttled > restartDelay ? *throttled : restartDelay;
}

std::string EventLine(const SYSTEMTIME& time, const std::string& text)
{
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", time.wYear, time.wMonth, time.wDay, time.wHour,
             time.wMinute, time.wSecond, time.wMilliseconds);
    return stamp + text;
}

} // namespace host
