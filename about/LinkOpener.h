#pragma once
// Opens a link target: the shell first, then the command the registry holds
// for opening .htm files. A result above 32 means opened; 32 or less is the
// failure code of the shell or of WinExec.
#include <windows.h>

// Size of the buffer a registry default value is read into, NUL included.
const LONG kRegistryValueBuffer = MAX_PATH;

// Reads the default value of root\subKey into out (room for kRegistryValueBuffer
// bytes). Returns ERROR_SUCCESS, or the registry's error with out unchanged; a
// value that does not fit the buffer fails with ERROR_MORE_DATA. subKey and out
// may be the same buffer.
LONG ReadRegistryDefault(HKEY root, const char* subKey, char* out);

// Opens target, showing the started program with showCommand. Shows nothing.
int OpenLink(const char* target, int showCommand);

// Tells the user why a link could not be opened; returns when the box is closed.
void ReportLinkError(int code);
