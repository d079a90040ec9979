#pragma once
// The executable path as it goes to the SCM.
#include <windows.h>

#include "framework/String.h"

// A Win32 service path with a blank, unquoted, lets the SCM run "C:\Program.exe"
// in place of "C:\Program Files\...". Such a path goes in double quotes when it
// names an existing file as a whole (`fileExists`). Anything else goes as typed:
// a quoted path, a path with arguments, a driver path (read as a plain file name).
CString ServicePathForScm(const CString& path, DWORD serviceType, bool (*fileExists)(const char* path));

// True when the path names an existing file (not a directory).
bool IsExistingFile(const char* path);
