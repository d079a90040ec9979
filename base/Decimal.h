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

} // namespace base
