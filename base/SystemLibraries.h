#pragma once
// Where the programs load libraries from: System32 alone. The program's own
// folder is the first place Windows searches by default, and Korvald.exe runs
// elevated (korvaldc as the services it hosts): a library of a system name
// planted beside either would run its code with those rights.
#include <windows.h>

namespace base
{

// First thing in each program: every later load by name, the delay-loaded
// libraries and the dependencies of every library included, searches
// System32 alone. A module loaded by its full path keeps that path.
void LoadLibrariesFromSystem32();

// A system library by its file name, it and its dependencies from System32.
HMODULE LoadSystemLibrary(const wchar_t* name);

} // namespace base
