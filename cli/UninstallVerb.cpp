// korvaldc uninstall: the main window's uninstall, without its question.
#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "cli/Verbs.h"
#include "services/commands/InstallMessages.h"
#include "services/commands/ServiceCommands.h"

int RunUninstall(const std::string& name)
{
    if (!IsValidServiceName(name))
        return Fail(ERROR_INVALID_NAME, AnsiToUtf8(commands::OpeningErrorText(ERROR_INVALID_NAME)));
    commands::CommandHandles handles;
    const commands::CommandResult result = commands::UninstallService(name, handles, commands::kUninstallAccess);
    if (!result.Succeeded())
        return Fail(result.error, AnsiToUtf8(commands::UninstallErrorText(result).str()));
    PrintLine(commands::kMarkedForDeletionText);
    return 0;
}
