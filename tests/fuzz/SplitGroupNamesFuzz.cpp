// Group names from arbitrary registry value data: every name is a non-empty
// run of the input's bytes without a NUL, and together, in order, they are the
// NUL-ended runs of the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/scm/DependencyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<CString> names = scm::SplitGroupNames(data, static_cast<DWORD>(size));

    std::vector<std::string> expected;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i]) {
            current += static_cast<char>(data[i]);
        } else if (!current.empty()) {
            expected.push_back(current);
            current.clear();
        }
    }
    if (names.size() != expected.size())
        std::abort();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].str() != expected[i] || names[i].IsEmpty())
            std::abort();
    }
    return 0;
}
