// A dependency list from arbitrary entries (the input split at newlines): it
// is null for no non-empty entry or more than the buffer holds; otherwise it
// reads back, up to its double NUL, as exactly the non-empty entries, in order.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/scm/DependencyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<CString> entries;
    std::vector<std::string> kept;
    size_t needed = 1;
    std::string current;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            entries.push_back(CString(current));
            if (!current.empty()) {
                kept.push_back(current);
                needed += current.size() + 1;
            }
            current.clear();
        } else if (data[i] != 0) {
            current += static_cast<char>(data[i]);
        }
    }

    const std::unique_ptr<char[]> list = scm::BuildDependencyList(entries);
    if (kept.empty() || needed > scm::kDependencyListSize) {
        if (list)
            std::abort();
        return 0;
    }
    if (!list)
        std::abort();

    // Read it back as the service manager would, never past the buffer.
    const char* p = list.get();
    const char* const end = list.get() + scm::kDependencyListSize;
    for (const std::string& entry : kept) {
        const void* nul = memchr(p, 0, static_cast<size_t>(end - p));
        if (!nul || std::string(p, static_cast<const char*>(nul)) != entry)
            std::abort();
        p = static_cast<const char*>(nul) + 1;
    }
    if (p >= end || *p != '\0')
        std::abort();
    return 0;
}
