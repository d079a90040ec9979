#pragma once
// What a hook is told: the variables it runs with, under the other wrapper's
// names so that its hook scripts work unchanged, and its deadline.
#include <windows.h>

#include <string>
#include <vector>

namespace host
{

// How long a hook may run before its tree is ended and the service goes on.
const DWORD kHookDeadline = 60000;
// The exit code with which a hook asks to abort: a Start/Pre hook cancels the
// start, a Rotate/Pre hook skips that rotation.
const DWORD kHookAbort = 99;

// Where the host stands when a hook runs.
struct HookContext {
    std::string event, action; // "Start", "Pre"
    std::string trigger;       // what set the event off ("START", "EXIT", "STOP", "POWEREVENT", "ROTATE"...)
    std::string lastControl;   // the last control the service took ("STOP"...), "START" before any
    std::string hostPath;      // the host's own program
    DWORD hostPid = 0;
    std::string serviceName, displayName;
    std::string commandLine; // the program's command line
    DWORD programPid = 0;    // 0: not running
    DWORD startRequests = 0; // starts the service manager asked for
    DWORD starts = 0;        // the program's starts
    DWORD throttles = 0;     // restarts throttled
    DWORD exits = 0;         // the program's ends
    bool exited = false;     // whether exitCode holds the last end's code
    DWORD exitCode = 0;
    ULONGLONG serviceMs = 0; // since the service started
    ULONGLONG programMs = 0; // since the program started (or how long its last run lasted)
    DWORD deadline = kHookDeadline;
};

// NAME=value entries, in this order: NSSM_HOOK_VERSION (1), NSSM_EXE,
// NSSM_PID, NSSM_DEADLINE (ms), NSSM_SERVICE_NAME, NSSM_SERVICE_DISPLAYNAME,
// NSSM_COMMAND_LINE, NSSM_APPLICATION_PID (empty when not running),
// NSSM_EVENT, NSSM_ACTION, NSSM_TRIGGER, NSSM_LAST_CONTROL,
// NSSM_START_REQUESTED_COUNT, NSSM_START_COUNT, NSSM_THROTTLE_COUNT,
// NSSM_EXIT_COUNT, NSSM_EXITCODE (empty before the program's first end),
// NSSM_RUNTIME and NSSM_APPLICATION_RUNTIME (ms).
std::vector<std::string> HookVariables(const HookContext& context);

// The name a control is given in NSSM_LAST_CONTROL and NSSM_TRIGGER
// ("STOP", "POWEREVENT", "ROTATE"...); its number in decimal for any other.
std::string ControlName(DWORD control);

} // namespace host
