#pragma once
// What install and uninstall tell the user about a failed SCM call: the whole
// message for the code GetLastError gave, lines parted by a bare carriage return.
#include <windows.h>

// OpenSCManagerA failed, in any command.
extern const char kScmOpenErrorText[];
// CreateServiceA made the service.
extern const char kInstalledText[];
// DeleteService marked the service: its first line, then what a restart does.
extern const char kMarkedForDeletionText[];
extern const char kMarkedForDeletionRestartText[];
// The question asked before a program that is not a service is installed,
// after the program's path.
extern const char kNotServiceProgramText[];

// CreateServiceA failed.
const char* CreationErrorText(DWORD code);
// OpenServiceA failed before a deletion.
const char* OpeningErrorText(DWORD code);
// DeleteService failed.
const char* DeletionErrorText(DWORD code);
