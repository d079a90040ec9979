#include "services/scm/ServiceState.h"

#include <string>

namespace scm
{
namespace
{
struct StateRow {
    DWORD state;
    const char* text;
    bool start;
    bool stop;   // enabled when the service can stop
    bool pause;  // enabled when the service can pause
    bool resume; // Continue: enabled when the service can pause
};

const StateRow kStates[] = {
    {SERVICE_STOPPED, "(Stopped)", true, false, false, false},
    {SERVICE_START_PENDING, "(Trying to start)", false, false, false, false},
    {SERVICE_STOP_PENDING, "(Trying to stop)", false, false, false, false},
    {SERVICE_RUNNING, "(Running)", false, true, true, false},
    {SERVICE_CONTINUE_PENDING, "(Trying to continue)", false, false, false, false},
    {SERVICE_PAUSE_PENDING, "(Trying to pause)", false, false, false, false},
    {SERVICE_PAUSED, "(Paused)", false, true, false, true},
};
} // namespace

ServiceStateDisplay DescribeServiceState(const CString& label, const SERVICE_STATUS& status, bool canStop,
                                         bool canPause)
{
    ServiceStateDisplay display;
    display.strStatusLine = label + " .....";
    for (const StateRow& row : kStates) {
        if (row.state != status.dwCurrentState)
            continue;
        display.strStatusLine += row.text;
        display.bSetButtons = true;
        display.bEnableStart = row.start;
        display.bEnableStop = row.stop && canStop;
        display.bEnablePause = row.pause && canPause;
        display.bEnableContinue = row.resume && canPause;
        break;
    }
    return display;
}

CString ServiceStateWords(DWORD state)
{
    for (const StateRow& row : kStates) {
        if (row.state == state) {
            const std::string text = row.text;
            return CString(text.substr(1, text.size() - 2));
        }
    }
    return CString();
}

} // namespace scm
