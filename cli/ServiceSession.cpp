#include "cli/ServiceSession.h"

#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "services/commands/InstallMessages.h"
#include "services/commands/ServiceCommands.h"

DWORD OpenScm(DWORD access, platform::ScHandle& scManager)
{
    CommandHandles handles;
    const CommandResult opened = OpenScmFor(handles, access);
    if (!opened.Succeeded()) {
        PrintError(kScmOpenErrorText);
        return opened.error;
    }
    scManager.reset(handles.TakeScManager());
    return ERROR_SUCCESS;
}

DWORD OpenServiceSession(const std::string& name, DWORD scmAccess, DWORD serviceAccess,
                         const OpenErrorText& openErrorText, ServiceSession& session)
{
    if (!IsValidServiceName(name)) {
        PrintError(openErrorText(ERROR_INVALID_NAME));
        return ERROR_INVALID_NAME;
    }
    CommandHandles handles;
    const CommandResult opened = OpenServiceFor(handles, name, scmAccess, serviceAccess);
    if (opened.step == CommandStep::OpenScm)
        PrintError(kScmOpenErrorText);
    else if (opened.step == CommandStep::OpenService)
        PrintError(openErrorText(opened.error));
    session.scManager.reset(handles.TakeScManager());
    session.service.reset(handles.TakeService());
    return opened.error;
}
