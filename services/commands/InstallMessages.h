#pragma once
// What install and uninstall tell the user about a failed SCM call: the whole
// message for the code GetLastError gave, lines parted by a bare carriage return.
#include <windows.h>

#include "framework/String.h"

namespace commands
{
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
// An install asked for the delayed start on a system that has none: the
// service was made with an automatic start.
extern const char kDelayedStartRefusedText[];

// CreateServiceA failed.
const char* CreationErrorText(DWORD code);
// OpenServiceA failed before a deletion.
const char* OpeningErrorText(DWORD code);
// DeleteService failed.
const char* DeletionErrorText(DWORD code);
// Setting an item of the service just created failed (`item`: "Description",
// "Start type"); the service was removed again.
CString InstallChangeErrorText(const char* item, DWORD code);

} // namespace commands
