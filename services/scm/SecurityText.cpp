#include "services/scm/SecurityText.h"

namespace scm
{
namespace
{
const char kTakes[] = "takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA))";

// The part an SDDL text's top level names at `at` ("O:", "G:", "D:" or
// "S:"), 0 when none begins there. Inside an entry's parentheses every
// letter is the entry's.
char PartAt(const std::string& sddl, size_t at)
{
    const char letter = sddl[at];
    if (at + 1 >= sddl.size() || sddl[at + 1] != ':')
        return 0;
    return letter == 'O' || letter == 'G' || letter == 'D' || letter == 'S' ? letter : 0;
}
} // namespace

std::string DaclOnlyProblem(const std::string& sddl)
{
    size_t start = 0;
    while (start < sddl.size() && (sddl[start] == ' ' || sddl[start] == '\t'))
        ++start;
    int depth = 0;
    bool dacl = false;
    for (size_t at = start; at < sddl.size(); ++at) {
        const char c = sddl[at];
        if (c == '(') {
            ++depth;
            continue;
        }
        if (c == ')') {
            if (--depth < 0)
                return std::string(kTakes) + ": a \")\" closes no entry.";
            continue;
        }
        if (depth > 0)
            continue;
        switch (PartAt(sddl, at)) {
        case 'O': return std::string(kTakes) + " only: the owner (O:) is not changed here.";
        case 'G': return std::string(kTakes) + " only: the group (G:) is not changed here.";
        case 'S': return std::string(kTakes) + " only: the system ACL (S:) is not changed here.";
        case 'D':
            if (dacl || at != start)
                return std::string(kTakes) + ", once and first.";
            dacl = true;
            ++at;
            break;
        default:
            if (at == start)
                return std::string(kTakes) + ".";
        }
    }
    if (depth != 0)
        return std::string(kTakes) + ": an entry is not closed.";
    return dacl ? std::string() : std::string(kTakes) + ".";
}

} // namespace scm
