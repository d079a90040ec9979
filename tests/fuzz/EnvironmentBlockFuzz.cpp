// The program's environment from arbitrary registry entries (AppEnvironment
// lines, then "--", then AppEnvironmentExtra lines): the block is well formed,
// each name is set once, the last entry of a name wins, and a replacement
// leaves none of the host's own entries behind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

#include "host/EnvironmentRules.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Same(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const char kHost[] = "Path=C:\\Windows\0SystemRoot=C:\\Windows\0=C:=C:\\\0";

// A named entry's name (entries such as "=C:=C:\" are named up to their second "="); empty for none.
std::string NameOf(const std::string& entry)
{
    const size_t equals = entry.find('=', 1);
    return equals == std::string::npos ? std::string() : entry.substr(0, equals);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> replacement, extra;
    bool inExtra = false;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // A registry string ends at its first NUL, as the host reads it.
        line = line.substr(0, line.find('\0'));
        if (line == "--" && !inExtra)
            inExtra = true;
        else if (!line.empty())
            (inExtra ? extra : replacement).push_back(line);
        at = end + 1;
    }

    const std::string block = host::ProgramEnvironment(std::string(kHost, sizeof kHost).c_str(), replacement, extra);
    Check(block.size() >= 2 && block.compare(block.size() - 2, 2, std::string("\0\0", 2)) == 0);
    std::vector<std::string> entries;
    for (size_t at = 0; at < block.size() - 1;) {
        const size_t end = block.find('\0', at);
        entries.push_back(block.substr(at, end - at));
        at = end + 1;
    }
    if (block.size() > 2)
        for (const std::string& entry : entries)
            Check(!entry.empty());

    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            Check(NameOf(entries[i]).empty() || !Same(NameOf(entries[i]), NameOf(entries[j])));

    // The last extra entry of a name, its value free of "%", is in the block as written.
    for (size_t i = 0; i < extra.size(); ++i) {
        const std::string name = NameOf(extra[i]);
        if (name.empty() || extra[i][0] == '=' || extra[i].find('%') != std::string::npos)
            continue;
        bool later = false;
        for (size_t j = i + 1; j < extra.size(); ++j)
            later = later || Same(NameOf(extra[j]), name);
        if (later)
            continue;
        bool found = false;
        for (const std::string& entry : entries)
            found = found || entry == extra[i];
        Check(found);
    }

    // A replacement is the whole environment: the host's own entries are gone
    // unless an entry of that name was set.
    if (!replacement.empty())
        for (const char* own : {"Path", "SystemRoot"}) {
            bool set = false;
            for (const std::vector<std::string>* list : {&replacement, &extra})
                for (const std::string& entry : *list)
                    set = set || Same(NameOf(entry), own);
            if (set)
                continue;
            for (const std::string& entry : entries)
                Check(!Same(NameOf(entry), own));
        }
    return 0;
}
