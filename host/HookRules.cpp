#include "host/HookRules.h"

#include "services/hosting/HostControls.h"

namespace host
{

std::vector<std::string> HookVariables(const HookContext& context)
{
    const auto number = [](ULONGLONG value) { return std::to_string(value); };
    return {
        "NSSM_HOOK_VERSION=1",
        "NSSM_EXE=" + context.hostPath,
        "NSSM_PID=" + number(context.hostPid),
        "NSSM_DEADLINE=" + number(context.deadline),
        "NSSM_SERVICE_NAME=" + context.serviceName,
        "NSSM_SERVICE_DISPLAYNAME=" + context.displayName,
        "NSSM_COMMAND_LINE=" + context.commandLine,
        "NSSM_APPLICATION_PID=" + (context.programPid ? number(context.programPid) : std::string()),
        "NSSM_EVENT=" + context.event,
        "NSSM_ACTION=" + context.action,
        "NSSM_TRIGGER=" + context.trigger,
        "NSSM_LAST_CONTROL=" + context.lastControl,
        "NSSM_START_REQUESTED_COUNT=" + number(context.startRequests),
        "NSSM_START_COUNT=" + number(context.starts),
        "NSSM_THROTTLE_COUNT=" + number(context.throttles),
        "NSSM_EXIT_COUNT=" + number(context.exits),
        "NSSM_EXITCODE=" + (context.exited ? number(context.exitCode) : std::string()),
        "NSSM_RUNTIME=" + number(context.serviceMs),
        "NSSM_APPLICATION_RUNTIME=" + number(context.programMs),
    };
}

std::string ControlName(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP: return "STOP";
    case SERVICE_CONTROL_SHUTDOWN: return "SHUTDOWN";
    case SERVICE_CONTROL_PRESHUTDOWN: return "PRESHUTDOWN";
    case SERVICE_CONTROL_INTERROGATE: return "INTERROGATE";
    case SERVICE_CONTROL_POWEREVENT: return "POWEREVENT";
    case hosted::kRotateControl: return "ROTATE";
    default: return std::to_string(control);
    }
}

} // namespace host
