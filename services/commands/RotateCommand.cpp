#include "services/commands/RotateCommand.h"

#include "platform/Scm.h"
#include "services/hosting/HostControls.h"

namespace commands
{
CommandResult RotateServiceOutput(CommandHandles& handles, const std::string& name)
{
    const CommandResult opened = OpenServiceFor(handles, name, SC_MANAGER_CONNECT, SERVICE_USER_DEFINED_CONTROL);
    if (!opened.Succeeded())
        return opened;
    SERVICE_STATUS answer = {};
    if (!platform::ControlService(handles.Service(), hosted::kRotateControl, &answer))
        return CommandResult{CommandStep::ControlService, ::GetLastError()};
    return {};
}

} // namespace commands
