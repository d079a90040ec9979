// The rotated-log rules from arbitrary bytes: a log's path (a registry value)
// and a file name found beside it (split at the first NUL). A name that
// matches reads back to the name the rules make from what was read; every
// name made matches the log it was made for; what is removed was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/LogRules.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string NameOnly(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string path = input.substr(0, split);
    std::string file = split == std::string::npos ? std::string() : input.substr(split + 1);
    file = file.substr(0, file.find('\0'));

    host::RotatedLog read;
    if (host::ParseRotatedLog(path, file, &read)) {
        Check(read.name == file);
        const std::string made = NameOnly(host::RotatedLogName(path, read.written, read.counter));
        Check(SameIgnoringCase(made, file));
        Check(read.written.wMonth >= 1 && read.written.wMonth <= 12 && read.written.wHour < 24);
    }

    SYSTEMTIME time = {};
    if (size >= 8) {
        time.wYear = static_cast<WORD>(data[0] * 40 % 10000);
        time.wMonth = static_cast<WORD>(data[1] % 12 + 1);
        time.wDay = static_cast<WORD>(data[2] % 31 + 1);
        time.wHour = static_cast<WORD>(data[3] % 24);
        time.wMinute = static_cast<WORD>(data[4] % 60);
        time.wSecond = static_cast<WORD>(data[5] % 60);
        time.wMilliseconds = static_cast<WORD>((data[6] * 256 + data[7]) % 1000);
    } else {
        time.wYear = 2026, time.wMonth = 1, time.wDay = 1;
    }
    const DWORD counter = size % 3 == 0 ? 0 : static_cast<DWORD>(size);
    const std::string made = host::RotatedLogName(path, time, counter);
    host::RotatedLog back;
    // A name made from a path whose name part is empty can still be read back;
    // one whose folder holds the separator is read from its last name.
    Check(host::ParseRotatedLog(path, NameOnly(made), &back));
    Check(back.counter == counter && back.written.wYear == time.wYear &&
          back.written.wMilliseconds == time.wMilliseconds);

    std::vector<host::RotatedLog> list;
    if (host::ParseRotatedLog(path, file, &read))
        list.push_back(read);
    list.push_back(back);
    const std::vector<std::string> removed =
        host::RotatedLogsToRemove(list, static_cast<DWORD>(size % 3), static_cast<DWORD>(size % 5), time);
    Check(removed.size() <= list.size());
    for (const std::string& name : removed)
        Check(name == back.name || name == file);

    std::string out;
    bool atLineStart = true;
    host::AppendStamped(input.data(), input.size(), host::LineStamp(time), &atLineStart, &out);
    Check(out.size() >= input.size());
    const size_t whole = host::WholeLinesLength(input.data(), input.size());
    Check(whole <= input.size() && (whole == 0 || input[whole - 1] == '\n'));
    Check(input.find('\n', whole) == std::string::npos);
    return 0;
}
