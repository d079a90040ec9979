#pragma once
// The system's own text for an error code.
#include <windows.h>

#include "framework/String.h"

// FormatMessageA's text for the code (from the system, default language, no
// inserts); "Error <code>" when the system has none.
CString GetSystemErrorText(DWORD code);
