#pragma once
// Asking a hosted service to rotate its output files now: korvaldc rotate's work.
#include <string>

#include "services/commands/ServiceCommands.h"

namespace commands
{
// Sends the rotate control to the service (opened for that control alone);
// succeeds once the service took it. A service that is not running fails
// with ERROR_SERVICE_NOT_ACTIVE at the ControlService step.
CommandResult RotateServiceOutput(CommandHandles& handles, const std::string& name);

} // namespace commands
