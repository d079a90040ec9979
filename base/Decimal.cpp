#include "base/Decimal.h"

namespace base
{

bool ParseDecimal(const std::string& digits, DWORD max, DWORD* value)
{
    if (digits.empty())
        return false;
    unsigned long long number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
        // Checked at every digit, so the sum never overflows however many follow.
        if (number > max)
            return false;
    }
    *value = static_cast<DWORD>(number);
    return true;
}

} // namespace base
