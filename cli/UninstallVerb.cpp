// korvaldc uninstall: the main window's uninstall, without its question.
#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "cli/Verbs.h"
#include "services/commands/InstallMessages.h"
#include "services/commands/ServiceCommands.h"

int RunUninstall(const std::string& name)
{
    if (!IsValidServiceName(name))
        return Fail(ERROR_INVALID_NAME, AnsiToUtf8(OpeningErrorText(ERROR_INVALID_NAME)));
    CommandHandles handles;
    const CommandResult result = UninstallService(name, handles, kUninstallAccess);
    if (!result.Succeeded())
        return Fail(result.error, AnsiToUtf8(UninstallErrorText(result).str()));
    PrintLine(kMarkedForDeletionText);
    return 0;
}
