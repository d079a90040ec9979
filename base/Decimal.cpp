#include "base/Decimal.h"

namespace base
{

bool ParseDecimal64(const std::string& digits, ULONGLONG max, ULONGLONG* value)
{
    if (digits.empty())
        return false;
    ULONGLONG number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Checked before every digit, so the sum never overflows however many follow.
        if (digit > max || number > (max - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    *value = number;
    return true;
}

bool ParseDecimal(const std::string& digits, DWORD max, DWORD* value)
{
    ULONGLONG number = 0;
    if (!ParseDecimal64(digits, max, &number))
        return false;
    *value = static_cast<DWORD>(number);
    return true;
}

} // namespace base
