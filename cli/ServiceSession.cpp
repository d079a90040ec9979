#include "cli/ServiceSession.h"

#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "services/commands/InstallMessages.h"
#include "services/scm/ScmQueries.h"

DWORD OpenScm(DWORD access, platform::ScHandle& scManager)
{
    scManager = scm::OpenServiceManager(access);
    if (scManager)
        return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    PrintError(commands::kScmOpenErrorText);
    return error;
}

DWORD OpenServiceSession(const std::string& name, DWORD scmAccess, DWORD serviceAccess,
                         const OpenErrorText& openErrorText, ServiceSession& session)
{
    if (!IsValidServiceName(name)) {
        PrintError(AnsiToUtf8(openErrorText(ERROR_INVALID_NAME)));
        return ERROR_INVALID_NAME;
    }
    const DWORD opened = OpenScm(scmAccess, session.scManager);
    if (opened != ERROR_SUCCESS)
        return opened;
    session.service = scm::OpenNamedService(session.scManager.get(), name, serviceAccess);
    if (session.service)
        return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    PrintError(AnsiToUtf8(openErrorText(error)));
    return error;
}
