// The D:-only rule of a security descriptor's text over arbitrary bytes: it
// takes a text exactly when it starts (after blanks) with one "D:" part whose
// parentheses balance and no other part stands outside them; a refusal always
// says what the setting takes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/scm/SecurityText.h"

namespace
{
// The same rule, spelt out another way: the top level with the entries cut out.
bool DaclOnly(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text.compare(start, 2, "D:") != 0)
        return false;
    std::string top;
    int depth = 0;
    for (size_t at = start + 2; at < text.size(); ++at) {
        if (text[at] == '(')
            ++depth;
        else if (text[at] == ')' && --depth < 0)
            return false;
        else if (depth == 0)
            top += text[at];
    }
    if (depth != 0)
        return false;
    for (const char* part : {"O:", "G:", "D:", "S:"})
        if (top.find(part) != std::string::npos)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string problem = scm::DaclOnlyProblem(text);
    if (problem.empty() != DaclOnly(text))
        std::abort();
    if (!problem.empty() && problem.rfind("takes the D: part", 0) != 0)
        std::abort();
    return 0;
}
