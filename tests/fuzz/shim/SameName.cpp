// base::SameName for the native build: Windows compares names by ordinal
// without regard to case; ASCII is enough for the rules fuzzed here.
#include <string>
#include <strings.h>

namespace base
{
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
} // namespace base
