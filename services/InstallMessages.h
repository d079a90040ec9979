#pragma once
// What install and uninstall tell the user about a failed SCM call: the whole
// message for the code GetLastError gave, lines parted by a bare carriage return.
#include <windows.h>

// CreateServiceA failed.
const char* CreationErrorText(DWORD code);
// OpenServiceA failed before a deletion.
const char* OpeningErrorText(DWORD code);
// DeleteService failed.
const char* DeletionErrorText(DWORD code);
