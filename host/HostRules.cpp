#include "host/HostRules.h"

#include <cstdio>
#include <cstring>

#include "services/hosting/HostedSettings.h"

namespace host
{
namespace
{
const DWORD kFirstThrottleBase = 250;

std::string NameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}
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

std::string BuildEnvironmentBlock(const char* current, const std::vector<std::string>& extra)
{
    std::vector<std::string> added;
    for (const std::string& entry : extra) {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos && equals > 0)
            added.push_back(entry);
    }
    std::string block;
    for (const char* entry = current; entry && *entry; entry += strlen(entry) + 1) {
        const std::string text(entry);
        // Entries such as "=C:=C:\dir" have no name before their "="; they stay.
        const std::string name = text.find('=', 1) == std::string::npos ? text : text.substr(0, text.find('=', 1));
        bool replaced = false;
        for (const std::string& other : added)
            replaced = replaced || lstrcmpiA(NameOf(other).c_str(), name.c_str()) == 0;
        if (!replaced)
            block.append(text).push_back('\0');
    }
    for (const std::string& entry : added)
        block.append(entry).push_back('\0');
    if (block.empty())
        block.push_back('\0');
    block.push_back('\0');
    return block;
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

std::string RotatedName(const std::string& path, DWORD index)
{
    return path + "." + std::to_string(index);
}

std::string EventLine(const SYSTEMTIME& time, const std::string& text)
{
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", time.wYear, time.wMonth, time.wDay, time.wHour,
             time.wMinute, time.wSecond, time.wMilliseconds);
    return stamp + text;
}

} // namespace host
