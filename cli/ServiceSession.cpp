#include "cli/ServiceSession.h"

#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "services/InstallMessages.h"
#include "services/ScmQueries.h"

DWORD OpenScm(DWORD access, platform::ScHandle& scManager)
{
    scManager = OpenServiceManager(access);
    if (!scManager) {
        const DWORD error = ::GetLastError();
        PrintError(kScmOpenErrorText);
        return error;
    }
    return ERROR_SUCCESS;
}

DWORD OpenServiceSession(const std::string& name, DWORD scmAccess, DWORD serviceAccess,
                         const OpenErrorText& openErrorText, ServiceSession& session)
{
    if (!IsValidServiceName(name)) {
        PrintError(openErrorText(ERROR_INVALID_NAME));
        return ERROR_INVALID_NAME;
    }
    const DWORD opened = OpenScm(scmAccess, session.scManager);
    if (opened != ERROR_SUCCESS)
        return opened;
    session.service = OpenNamedService(session.scManager.get(), name, serviceAccess);
    if (!session.service) {
        const DWORD error = ::GetLastError();
        PrintError(openErrorText(error));
        return error;
    }
    return ERROR_SUCCESS;
}
