#include "host/LogRules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host
{
namespace
{
const ULONGLONG kMsPerDay = 86400000ULL;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

long long MsOf(const SYSTEMTIME& time)
{
    const long long days = DaysFromCivil(time.wYear, time.wMonth, time.wDay);
    return ((days * 24 + time.wHour) * 60 + time.wMinute) * 60000LL + time.wSecond * 1000LL + time.wMilliseconds;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

size_t NameStart(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

// Where the name's last extension begins (its dot), or the path's end. As
// PathFindExtension has it, a blank after the dot means there is none.
size_t ExtensionStart(const std::string& path)
{
    size_t dot = std::string::npos;
    for (size_t i = NameStart(path); i < path.size(); ++i) {
        if (path[i] == '.')
            dot = i;
        else if (path[i] == ' ')
            dot = std::string::npos;
    }
    return dot == std::string::npos ? path.size() : dot;
}

// Reads `count` digits at text[*at], moving past them.
bool ReadDigits(const std::string& text, size_t* at, size_t count, WORD* value)
{
    if (*at + count > text.size())
        return false;
    unsigned number = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[*at + i];
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    *at += count;
    *value = static_cast<WORD>(number);
    return true;
}

bool ReadChar(const std::string& text, size_t* at, char expected)
{
    if (*at >= text.size() || text[*at] != expected)
        return false;
    ++*at;
    return true;
}
} // namespace

std::string RotatedLogName(const std::string& path, const SYSTEMTIME& written, DWORD counter)
{
    const size_t extension = ExtensionStart(path);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "-%04u%02u%02uT%02u%02u%02u.%03u", written.wYear, written.wMonth, written.wDay,
             written.wHour, written.wMinute, written.wSecond, written.wMilliseconds);
    std::string name = path.substr(0, extension) + stamp;
    if (counter)
        name += "-" + std::to_string(counter);
    return name + path.substr(extension);
}

std::string RotatedLogPattern(const std::string& path)
{
    const size_t extension = ExtensionStart(path);
    return path.substr(0, extension) + "-*" + path.substr(extension);
}

bool ParseRotatedLog(const std::string& path, const std::string& fileName, RotatedLog* rotated)
{
    const size_t nameStart = NameStart(path), extension = ExtensionStart(path);
    const std::string stem = path.substr(nameStart, extension - nameStart), ext = path.substr(extension);
    if (fileName.size() < stem.size() + ext.size() || !SameText(fileName.substr(0, stem.size()), stem) ||
        !SameText(fileName.substr(fileName.size() - ext.size()), ext))
        return false;
    const std::string middle = fileName.substr(stem.size(), fileName.size() - stem.size() - ext.size());
    SYSTEMTIME time = {};
    size_t at = 0;
    if (!ReadChar(middle, &at, '-') || !ReadDigits(middle, &at, 4, &time.wYear) ||
        !ReadDigits(middle, &at, 2, &time.wMonth) || !ReadDigits(middle, &at, 2, &time.wDay) ||
        !(ReadChar(middle, &at, 'T') || ReadChar(middle, &at, 't')) || !ReadDigits(middle, &at, 2, &time.wHour) ||
        !ReadDigits(middle, &at, 2, &time.wMinute) || !ReadDigits(middle, &at, 2, &time.wSecond) ||
        !ReadChar(middle, &at, '.') || !ReadDigits(middle, &at, 3, &time.wMilliseconds))
        return false;
    if (time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1 || time.wDay > 31 || time.wHour > 23 ||
        time.wMinute > 59 || time.wSecond > 59)
        return false;
    DWORD counter = 0;
    if (at < middle.size()) {
        // "-<counter>": digits only, no leading zero, within a DWORD.
        if (!ReadChar(middle, &at, '-') || at >= middle.size() || middle[at] == '0' || middle.size() - at > 9)
            return false;
        for (; at < middle.size(); ++at) {
            if (middle[at] < '0' || middle[at] > '9')
                return false;
            counter = counter * 10 + static_cast<DWORD>(middle[at] - '0');
        }
    }
    rotated->name = fileName;
    rotated->written = time;
    rotated->counter = counter;
    return true;
}

std::vector<std::string> RotatedLogsToRemove(std::vector<RotatedLog> rotated, DWORD keep, DWORD keepDays,
                                             const SYSTEMTIME& now)
{
    std::sort(rotated.begin(), rotated.end(), [](const RotatedLog& a, const RotatedLog& b) {
        const long long aMs = MsOf(a.written), bMs = MsOf(b.written);
        if (aMs != bMs)
            return aMs < bMs;
        if (a.counter != b.counter)
            return a.counter < b.counter;
        return a.name < b.name;
    });
    const size_t pastKeep = keep && rotated.size() > keep ? rotated.size() - keep : 0;
    const long long oldest = MsOf(now) - static_cast<long long>(keepDays) * static_cast<long long>(kMsPerDay);
    std::vector<std::string> removed;
    for (size_t i = 0; i < rotated.size(); ++i) {
        if (i < pastKeep || (keepDays && MsOf(rotated[i].written) < oldest))
            removed.push_back(rotated[i].name);
    }
    return removed;
}

namespace
{
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Where the part after the root begins: "C:\", "\\server\share\",
// "\\?\C:\", "\\?\UNC\server\share\", a lone "\" or "C:"; 0 for a relative path.
size_t RootLength(const std::string& path)
{
    const auto skipPart = [&](size_t at) {
        while (at < path.size() && !IsSeparator(path[at]))
            ++at;
        return at < path.size() ? at + 1 : at;
    };
    const auto driveAt = [&](size_t at) {
        if (at + 1 >= path.size() || path[at + 1] != ':')
            return at;
        return at + 2 < path.size() && IsSeparator(path[at + 2]) ? at + 3 : at + 2;
    };
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsSeparator(path[3])) {
            const size_t rest = 4;
            if (path.size() >= rest + 4 && lstrcmpiA(path.substr(rest, 3).c_str(), "UNC") == 0 &&
                IsSeparator(path[rest + 3]))
                return skipPart(skipPart(rest + 4));
            const size_t drive = driveAt(rest);
            return drive != rest ? drive : skipPart(rest);
        }
        return skipPart(skipPart(2));
    }
    if (!path.empty() && IsSeparator(path[0]))
        return 1;
    return driveAt(0);
}
} // namespace

std::vector<std::string> FoldersToMake(const std::string& path)
{
    const size_t root = RootLength(path);
    // The folders as the system reads the path: "." and empty parts dropped,
    // ".." taking back the folder before it.
    std::vector<std::string> standing;
    size_t at = root;
    for (;;) {
        size_t end = at;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (end >= path.size())
            break; // the file's own name
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part == "..") {
            if (!standing.empty())
                standing.pop_back();
        } else if (!part.empty() && part != ".") {
            standing.push_back(part);
        }
    }
    std::vector<std::string> folders;
    std::string folder = path.substr(0, root);
    for (size_t i = 0; i < standing.size(); ++i) {
        folder += (i == 0 ? "" : "\\") + standing[i];
        folders.push_back(folder);
    }
    return folders;
}

bool PassedBoundary(bool hourly, const SYSTEMTIME& began, const SYSTEMTIME& now)
{
    const auto slot = [&](const SYSTEMTIME& time) {
        const long long day = DaysFromCivil(time.wYear, time.wMonth, time.wDay);
        return hourly ? day * 24 + time.wHour : day;
    };
    return slot(now) > slot(began);
}

std::string LineStamp(const SYSTEMTIME& time)
{
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ ", time.wYear, time.wMonth, time.wDay,
             time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    return stamp;
}

size_t WholeLinesLength(const char* data, size_t size)
{
    for (size_t i = size; i > 0; --i) {
        if (data[i - 1] == '\n')
            return i;
    }
    return 0;
}

void AppendStamped(const char* data, size_t size, const std::string& stamp, bool* atLineStart, std::string* out)
{
    const char* end = data + size;
    while (data < end) {
        if (*atLineStart)
            out->append(stamp);
        const char* lineEnd = static_cast<const char*>(memchr(data, '\n', static_cast<size_t>(end - data)));
        const char* next = lineEnd ? lineEnd + 1 : end;
        out->append(data, static_cast<size_t>(next - data));
        *atLineStart = lineEnd != nullptr;
        data = next;
    }
}

} // namespace host
