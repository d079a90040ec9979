#include "services/commands/ConfigChange.h"

#include "platform/Registry.h"
#include "platform/Scm.h"
#include "services/hosting/Preshutdown.h"
#include "services/scm/ScmQueries.h"

namespace commands
{
namespace
{
bool ChangesStopTimes(const hosted::SettingsChange& change)
{
    for (const char* value : {hosted::kAppStopMethodTimeout, hosted::kAppStopMethodSkip, hosted::kAppStopMethodConsole,
                              hosted::kAppStopMethodWindow, hosted::kAppStopMethodThreads})
        if (change.Find(value))
            return true;
    return false;
}
} // namespace

ConfigChangeResult WriteConfigChange(SC_HANDLE scManager, const std::string& name, const ConfigChange& change)
{
    ConfigChangeResult result;
    const bool hosted = !change.hosted.Empty();
    if (hosted) {
        result.hostedError = hosted::CheckSettingsChange(change.hosted, &result.hostedFailedValue);
        if (result.hostedError != ERROR_SUCCESS)
            return result;
    }

    const std::vector<scm::ConfigPart> parts = scm::PartsToWrite(*change.current, *change.desired, change.password);
    platform::ScHandle service;
    if (!parts.empty()) {
        service = scm::OpenNamedService(scManager, name, scm::WriteAccess(parts, *change.current, *change.desired),
                                        change.encoding);
        if (!service) {
            result.scm.error = ::GetLastError();
            result.scm.failed = true;
            result.scm.failedPart = parts.front();
            return result;
        }
    }
    platform::RegKey parameters;
    if (hosted) {
        result.hostedError =
            hosted::OpenParametersFor(name, change.hosted, &parameters, &result.hostedFailedValue, change.encoding);
        if (result.hostedError != ERROR_SUCCESS)
            return result;
    }

    if (!parts.empty()) {
        result.scm =
            scm::WriteServiceConfig(service.get(), *change.current, *change.desired, change.password, change.encoding);
        if (result.scm.failed)
            return result;
    }
    if (hosted)
        result.hostedError = hosted::WriteSettingsChange(parameters.get(), change.hosted, &result.hostedFailedValue);
    if (hosted && result.hostedError == ERROR_SUCCESS && ChangesStopTimes(change.hosted)) {
        parameters.reset();
        // Best effort: the host warns at each start while the time is short.
        hosted::RaisePreshutdownWhenShort(name, change.encoding);
    }
    return result;
}

} // namespace commands
