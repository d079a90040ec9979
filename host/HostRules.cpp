#include "host/HostRules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/Utf8.h"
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

namespace
{
// An environment's entries in order.
using Entries = std::vector<std::string>;

// The name of an entry; entries such as "=C:=C:\dir" have none before their
// second "=" and are named by the whole text up to it.
std::string EntryName(const std::string& entry)
{
    const size_t equals = entry.find('=', 1);
    return equals == std::string::npos ? entry : entry.substr(0, equals);
}

Entries EntriesOf(const char* block)
{
    Entries entries;
    for (const char* entry = block; entry && *entry; entry += strlen(entry) + 1)
        entries.emplace_back(entry);
    return entries;
}

std::string BlockOf(const Entries& entries)
{
    std::string block;
    for (const std::string& entry : entries)
        block.append(entry).push_back('\0');
    if (block.empty())
        block.push_back('\0');
    block.push_back('\0');
    return block;
}

const std::string* Lookup(const Entries& entries, const std::string& name)
{
    for (const std::string& entry : entries)
        if (entry.find('=', 1) != std::string::npos && base::SameName(EntryName(entry), name))
            return &entry;
    return nullptr;
}

std::string Expanded(const Entries& entries, const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('%', at);
        if (open == std::string::npos)
            break;
        out.append(text, at, open - at);
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) {
            at = open;
            break;
        }
        const std::string* entry =
            close > open + 1 ? Lookup(entries, text.substr(open + 1, close - open - 1)) : nullptr;
        if (entry) {
            out += entry->substr(entry->find('=', 1) + 1);
            at = close + 1;
        } else {
            // Not a variable: the "%" stays, and the closing one may open the next.
            out.append(text, open, close - open);
            at = close;
        }
    }
    out.append(text, at, std::string::npos);
    return out;
}

// Sets one NAME=value entry: its value expanded against `lookup`, then put in
// place of the entry of that name in both, or added to both.
void SetEntry(const std::string& entry, Entries* lookup, Entries* target)
{
    const size_t equals = entry.find('=', 1);
    const std::string name = entry.substr(0, equals);
    const std::string value = name + "=" + Expanded(*lookup, entry.substr(equals + 1));
    for (Entries* entries : {lookup, target}) {
        if (!entries)
            continue;
        entries->erase(std::remove_if(entries->begin(), entries->end(),
                                      [&](const std::string& other) { return base::SameName(EntryName(other), name); }),
                       entries->end());
        entries->push_back(value);
    }
}
} // namespace

std::string ExpandIn(const char* block, const std::string& text)
{
    return Expanded(EntriesOf(block), text);
}

std::string BuildEnvironmentBlock(const char* current, const std::vector<std::string>& extra)
{
    Entries entries = EntriesOf(current);
    for (const std::string& entry : extra) {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos && equals > 0)
            SetEntry(entry, &entries, nullptr);
    }
    return BlockOf(entries);
}

std::string ProgramEnvironment(const char* current, const std::vector<std::string>& replacement,
                               const std::vector<std::string>& extra)
{
    if (replacement.empty())
        return BuildEnvironmentBlock(current, extra);
    // The replacement's entries alone make the block; the host's own
    // environment only lends its values to their expansion.
    Entries lookup = EntriesOf(current);
    Entries own;
    for (const std::string& entry : replacement) {
        if (entry.find('=', 1) != std::string::npos)
            SetEntry(entry, &lookup, &own);
        else if (!entry.empty())
            own.push_back(entry);
    }
    return BuildEnvironmentBlock(BlockOf(own).c_str(), extra);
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
