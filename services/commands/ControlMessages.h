#pragma once
// The texts the control command and the control window show for a failed SCM
// call, chosen by the error code GetLastError gave right after the failure.
#include <windows.h>

#include "framework/String.h"

namespace commands
{
// A status query of the control window failed, whatever the code.
extern const char kStatusQueryErrorText[];

// OpenServiceA failed.
CString OpenServiceErrorText(DWORD error);
// StartServiceA failed.
CString StartServiceErrorText(DWORD error);
// ControlService failed, whichever control was sent.
CString ControlServiceErrorText(DWORD error);

} // namespace commands
