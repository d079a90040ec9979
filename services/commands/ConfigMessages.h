#pragma once
// What viewing and changing a service's configuration tells the user; the
// window and the command line show the same texts.
#include <windows.h>

#include "base/TextEncoding.h"
#include "framework/String.h"
#include "services/scm/ServiceConfig.h"

namespace commands
{
extern const char kPasswordsDiffer[];          // "The passwords do not match."
extern const char kResetDaysInvalid[];         // "Enter a whole number of days from 0 to 49710."
extern const char kRestartMinutesInvalid[];    // "Enter a whole number of minutes from 0 to 71582."
extern const char kNotSupportedNote[];         // "Not supported by this system."
extern const char kDelayedStartNotSupported[]; // the delayed start picked where the system has none
// A hosted service's settings: the program cannot be left empty, and the
// restart delay is a DWORD of milliseconds.
extern const char kHostedApplicationEmpty[];
extern const char kHostedRestartDelayInvalid[];
extern const char kHostedRotateBytesInvalid[];
extern const char kHostedRotateKeepInvalid[];

// The system's text for the code, without the line end FormatMessage adds.
CString SystemText(DWORD error);
// QueryServiceConfigA failed: nothing can be shown.
CString ReadErrorText(DWORD error);
// A write failed: the three lines of the SCM's reason, then the item.
CString ChangeErrorText(DWORD error, scm::ConfigPart part);
// Writing a hosted service's setting failed: the same lines, naming the value
// (or the "Parameters" key when it could not be opened).
CString HostedChangeErrorText(DWORD error, const char* valueName);
// After a change to a named account.
CString LogonRightGrantedText(const CString& account);
// The text is in the account's encoding: with a UTF-8 account (a services
// file's) the system's reason joins it as UTF-8.
CString LogonRightFailedText(const CString& account, DWORD error,
                             base::TextEncoding encoding = base::TextEncoding::Ansi);

} // namespace commands
