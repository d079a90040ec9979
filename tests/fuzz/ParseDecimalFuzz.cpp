// A decimal number from arbitrary bytes (a command-line word, a box, a stored
// text) under an arbitrary bound: taken exactly when every byte is a digit and
// the number is within the bound, and then the number itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    DWORD max = 0;
    std::memcpy(&max, data, 4);
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);

    DWORD value = 7;
    const bool taken = base::ParseDecimal(text, max, &value);

    bool digits = !text.empty();
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    const size_t first = text.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? std::string() : text.substr(first);
    // Ten significant digits fit in 64 bits; more exceed every bound.
    const bool fits = digits && significant.size() <= 10 &&
                      std::strtoull(significant.empty() ? "0" : significant.c_str(), nullptr, 10) <= max;
    if (taken != fits)
        std::abort();
    if (!taken && value != 7)
        std::abort();
    if (taken && std::to_string(value) != (significant.empty() ? "0" : significant))
        std::abort();
    return 0;
}
