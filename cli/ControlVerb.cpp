// korvaldc start, stop, pause and continue: the control window's commands,
// without its questions, and optionally waiting for the state they aim at.
#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "cli/Verbs.h"
#include "services/commands/ControlMessages.h"
#include "services/commands/ServiceCommands.h"

int RunControl(const ControlRequest& request)
{
    if (!IsValidServiceName(request.name))
        return Fail(ERROR_INVALID_NAME, AnsiToUtf8(commands::OpenServiceErrorText(ERROR_INVALID_NAME).str()));
    // Only what this one action needs, unlike the window's opening for all of
    // them: the status is queried only to wait.
    const DWORD access = request.wait ? commands::ControlAccess(request.action)
                                      : commands::ControlAccess(request.action) & ~SERVICE_QUERY_STATUS;
    commands::CommandHandles handles;
    commands::CommandResult result = commands::OpenServiceFor(handles, request.name, SC_MANAGER_CONNECT, access);
    if (result.Succeeded()) {
        SERVICE_STATUS answer = {};
        result = commands::SendServiceAction(handles.Service(), request.action, request.parameter.c_str(), &answer);
    }
    if (result.Succeeded() && request.wait)
        result = commands::WaitForAction(handles.Service(), request.action, request.waitSeconds);
    if (!result.Succeeded())
        return Fail(result.error, AnsiToUtf8(commands::ControlErrorText(request.action, result).str()));
    return 0;
}
