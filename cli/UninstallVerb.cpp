// korvaldc uninstall: the main window's uninstall, without its question.
#include "cli/Output.h"
#include "cli/ServiceSession.h"
#include "cli/Verbs.h"
#include "services/InstallMessages.h"
#include "services/ServiceParameters.h"

int RunUninstall(const std::string& name)
{
    ServiceSession session;
    const DWORD opened = OpenServiceSession(
        name, GENERIC_WRITE, kServiceAccess, [](DWORD error) { return std::string(OpeningErrorText(error)); }, session);
    if (opened != ERROR_SUCCESS)
        return static_cast<int>(opened);
    if (!platform::DeleteService(session.service.get())) {
        const DWORD error = ::GetLastError();
        return Fail(error, DeletionErrorText(error));
    }
    PrintLine(kMarkedForDeletionText);
    return 0;
}
