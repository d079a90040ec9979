// korvaldc rotate: a hosted service's output files rotated now, as the other
// wrapper's `rotate` asks it.
#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "cli/Verbs.h"
#include "services/commands/ControlMessages.h"
#include "services/commands/RotateCommand.h"

int RunRotate(const std::string& name)
{
    if (!IsValidServiceName(name))
        return Fail(ERROR_INVALID_NAME, AnsiToUtf8(commands::OpenServiceErrorText(ERROR_INVALID_NAME).str()));
    commands::CommandHandles handles;
    const commands::CommandResult result = commands::RotateServiceOutput(handles, name);
    if (result.step == commands::CommandStep::OpenScm || result.step == commands::CommandStep::OpenService)
        return Fail(result.error, AnsiToUtf8(commands::ServiceOpenErrorText(result).str()));
    if (!result.Succeeded())
        return Fail(result.error, AnsiToUtf8(commands::ControlServiceErrorText(result.error).str()));
    return 0;
}
