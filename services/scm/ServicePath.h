#pragma once
// The executable path as it goes to the SCM.
#include <windows.h>

#include "base/TextEncoding.h"
#include "framework/String.h"

namespace scm
{
// A Win32 service path with a blank, unquoted, lets the SCM run "C:\Program.exe"
// in place of "C:\Program Files\...". The program Windows would run (the first
// candidate that exists, see QuoteProgram) goes in double quotes when it holds a
// blank, its arguments after the closing quote. Anything else goes as typed: a
// quoted path, a path naming no existing file, a driver path (read as a plain
// file name).
CString ServicePathForScm(const CString& path, DWORD serviceType, bool (*fileExists)(const char* path));

// True when the path names an existing file (not a directory).
bool IsExistingFile(const char* path);
// The same for a UTF-8 path, through the wide call.
bool IsExistingUtf8File(const char* path);
// The test of a path in that encoding.
using FileTest = bool (*)(const char* path);
FileTest FileTestFor(base::TextEncoding encoding);

} // namespace scm
