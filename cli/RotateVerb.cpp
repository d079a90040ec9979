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
        return Fail(ERROR_INVALID_NAME, AnsiToUtf8(OpenServiceErrorText(ERROR_INVALID_NAME).str()));
    CommandHandles handles;
    const CommandResult result = RotateServiceOutput(handles, name);
    if (result.step == CommandStep::OpenScm || result.step == CommandStep::OpenService)
        return Fail(result.error, AnsiToUtf8(ServiceOpenErrorText(result).str()));
    if (!result.Succeeded())
        return Fail(result.error, AnsiToUtf8(ControlServiceErrorText(result.error).str()));
    return 0;
}
