#include "services/hosting/Preshutdown.h"

#include "platform/Scm.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/ProcessRules.h"
#include "services/scm/ScmQueries.h"

namespace hosted
{

DWORD NeededPreshutdown(const std::string& serviceName, base::TextEncoding encoding)
{
    Settings settings;
    if (ReadSettings(serviceName, &settings, encoding) != ERROR_SUCCESS)
        return 0;
    return StopStepsTime(settings.stopSkip, settings.stopConsole, settings.stopWindow, settings.stopThreads);
}

DWORD ReadPreshutdown(SC_HANDLE scManager, const std::string& serviceName, DWORD* milliseconds,
                      base::TextEncoding encoding)
{
    const platform::ScHandle service = scm::OpenNamedService(scManager, serviceName, SERVICE_QUERY_CONFIG, encoding);
    if (!service)
        return ::GetLastError();
    SERVICE_PRESHUTDOWN_INFO info = {};
    DWORD size = 0;
    if (!platform::QueryServiceConfig2A(service.get(), SERVICE_CONFIG_PRESHUTDOWN_INFO, reinterpret_cast<BYTE*>(&info),
                                        sizeof info, &size))
        return ::GetLastError();
    *milliseconds = info.dwPreshutdownTimeout;
    return ERROR_SUCCESS;
}

DWORD WritePreshutdown(SC_HANDLE scManager, const std::string& serviceName, DWORD milliseconds,
                       base::TextEncoding encoding)
{
    const platform::ScHandle service = scm::OpenNamedService(scManager, serviceName, SERVICE_CHANGE_CONFIG, encoding);
    if (!service)
        return ::GetLastError();
    SERVICE_PRESHUTDOWN_INFO info = {milliseconds};
    if (!platform::ChangeServiceConfig2A(service.get(), SERVICE_CONFIG_PRESHUTDOWN_INFO, &info))
        return ::GetLastError();
    return ERROR_SUCCESS;
}

DWORD RaisePreshutdownWhenShort(const std::string& serviceName, base::TextEncoding encoding)
{
    const DWORD needed = NeededPreshutdown(serviceName, encoding);
    if (needed == 0)
        return ERROR_SUCCESS;
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    if (!scManager)
        return ::GetLastError();
    DWORD current = 0;
    const DWORD read = ReadPreshutdown(scManager.get(), serviceName, &current, encoding);
    // A system that cannot tell the time gets it written all the same.
    if (read == ERROR_SUCCESS && current >= needed)
        return ERROR_SUCCESS;
    return WritePreshutdown(scManager.get(), serviceName, needed, encoding);
}

} // namespace hosted
