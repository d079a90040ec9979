#pragma once
// How one service's state shows in the control window: the status line and
// which of the four command buttons may be pressed. Pure: no window, no SCM.
#include <windows.h>

#include "framework/String.h"

namespace scm
{
struct ServiceStateDisplay {
    CString strStatusLine;
    // False for a state the window does not know: leave the buttons as they are.
    bool bSetButtons = false;
    bool bEnableStart = false;
    bool bEnableStop = false;
    bool bEnablePause = false;
    bool bEnableContinue = false;
};

// Only dwCurrentState of the record is read; the two flags are the controls the
// service accepted when the window opened, not what the record says now.
ServiceStateDisplay DescribeServiceState(const CString& label, const SERVICE_STATUS& status, bool canStop,
                                         bool canPause);

// The state in the status line's words without their parentheses ("Running",
// "Trying to start"...); empty for a state the line does not know.
CString ServiceStateWords(DWORD state);

} // namespace scm
