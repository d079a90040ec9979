#pragma once
// Decimal numbers as people type them and as the registry's text values hold
// them: one reading for every box, command-line word and stored text, each
// caller adding its own bound and its own message.
#include <windows.h>

#include <string>

namespace base
{

// Digits only (no sign, no blanks, leading zeros allowed), at most `max`.
// False, with `value` untouched, for anything else, however long.
bool ParseDecimal(const std::string& digits, DWORD max, DWORD* value);
// The same up to 64 bits (a size past 4 GB).
bool ParseDecimal64(const std::string& digits, ULONGLONG max, ULONGLONG* value);

} // namespace base
