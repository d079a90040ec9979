#include "services/commands/Adoption.h"

#include "platform/Scm.h"
#include "services/audit/Audit.h"
#include "services/commands/ServiceCommands.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/Preshutdown.h"
#include "services/scm/CommandLine.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServicePath.h"

namespace commands
{
namespace
{
AdoptResult& Failed(AdoptResult& result, AdoptStep step, DWORD error)
{
    result.step = step;
    result.error = error;
    return result;
}

// What the adoption asks of the service; stopping and starting it, only for
// the restart of a service found running, through a handle of its own.
const DWORD kAdoptAccess = SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG | SERVICE_QUERY_STATUS;
const DWORD kRestartAccess = SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS;

BOOL ChangePath(SC_HANDLE service, const std::string& path)
{
    return platform::ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                          path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The path as the SCM holds it; empty when it cannot be read.
std::string StoredPath(SC_HANDLE service)
{
    scm::ScmRecord config;
    if (scm::QueryConfig(service, &config) != ERROR_SUCCESS)
        return std::string();
    const char* path = config.As<QUERY_SERVICE_CONFIGA>().lpBinaryPathName;
    return path ? path : "";
}
} // namespace

AdoptResult AdoptService(const std::string& name, bool restart, unsigned waitSeconds)
{
    AdoptResult result;
    result.name = name;
    CommandHandles handles;
    const CommandResult opened = OpenServiceFor(handles, name, SC_MANAGER_CONNECT, kAdoptAccess);
    if (!opened.Succeeded())
        return Failed(result, opened.step == CommandStep::OpenScm ? AdoptStep::OpenScm : AdoptStep::OpenService,
                      opened.error);
    SC_HANDLE service = handles.Service();

    scm::ScmRecord config;
    const DWORD queried = scm::QueryConfig(service, &config);
    if (queried != ERROR_SUCCESS)
        return Failed(result, AdoptStep::QueryConfig, queried);
    const char* path = config.As<QUERY_SERVICE_CONFIGA>().lpBinaryPathName;
    result.formerPath = path ? path : "";
    if (hosted::IsHostedImagePath(result.formerPath))
        return Failed(result, AdoptStep::AlreadyHosted, ERROR_INVALID_PARAMETER);
    const scm::CommandLine line = scm::ParseCommandLine(result.formerPath, scm::kScmCommandLine, scm::IsExistingFile);
    result.program = line.file;
    if (!scm::IsNssmCommandLine(line))
        return Failed(result, AdoptStep::NotNssm, ERROR_INVALID_PARAMETER);
    hosted::StoredSettings stored;
    if (hosted::ReadStoredSettings(name, &stored) != ERROR_SUCCESS || stored.application.empty())
        return Failed(result, AdoptStep::NoApplication, ERROR_INVALID_PARAMETER);
    result.timestamps = stored.timestamps != 0;

    SERVICE_STATUS status = {};
    if (!platform::QueryServiceStatus(service, &status))
        return Failed(result, AdoptStep::QueryStatus, ::GetLastError());
    const bool wasRunning = status.dwCurrentState != SERVICE_STOPPED;
    if (wasRunning && !restart)
        return Failed(result, AdoptStep::NotStopped, ERROR_SERVICE_ALREADY_RUNNING);
    platform::ScHandle control;
    if (wasRunning) {
        control = scm::OpenNamedService(handles.ScManager(), name, kRestartAccess);
        if (!control)
            return Failed(result, AdoptStep::OpenService, ::GetLastError());
        // One already on its way down is only waited for.
        CommandResult stopped;
        if (status.dwCurrentState != SERVICE_STOP_PENDING)
            stopped = SendServiceAction(control.get(), ControlAction::Stop, nullptr, &status);
        if (stopped.Succeeded())
            stopped = WaitForAction(control.get(), ControlAction::Stop, waitSeconds);
        if (!stopped.Succeeded())
            return Failed(result, AdoptStep::Stop, stopped.error);
    }

    // From here on a failure leaves the service as it was, running again
    // under the other wrapper when it was stopped for the restart.
    const auto giveUp = [&](AdoptStep step, DWORD error) -> AdoptResult& {
        if (wasRunning)
            platform::StartServiceA(control.get(), 0, nullptr);
        return Failed(result, step, error);
    };
    std::vector<hosted::StoredName> names;
    const LONG read = hosted::ReadStoredNames(name, &names);
    if (read != ERROR_SUCCESS)
        return giveUp(AdoptStep::ReadParameters, static_cast<DWORD>(read));
    result.ignored = hosted::NotCarriedOut(names);

    result.hosting = hosted::PrepareHost(hosted::HostProgramPath());
    if (result.hosting.step != hosted::HostedInstallStep::Done)
        return giveUp(AdoptStep::Host, result.hosting.error);
    if (!ChangePath(service, hosted::HostedImagePath(result.hosting.host.host)))
        return giveUp(AdoptStep::ChangePath, ::GetLastError());
    hosted::FinishHostedService(name, &result.hosting);
    if (result.hosting.step != hosted::HostedInstallStep::Done) {
        ChangePath(service, result.formerPath);
        return giveUp(AdoptStep::Host, result.hosting.error);
    }
    // Best effort: the host warns at each start while the time is short.
    hosted::RaisePreshutdownWhenShort(name);
    result.path = StoredPath(service);
    result.hosting.writable = audit::WritableHostedPaths(name);

    if (wasRunning) {
        CommandResult started;
        if (!platform::StartServiceA(control.get(), 0, nullptr))
            started = CommandResult{CommandStep::StartService, ::GetLastError()};
        else
            started = WaitForAction(control.get(), ControlAction::Start, waitSeconds);
        if (!started.Succeeded()) {
            // Not left stopped: it runs again as it ran before.
            DWORD again = ERROR_SUCCESS;
            if (!ChangePath(service, result.formerPath)) {
                again = ::GetLastError();
            } else {
                result.putBack = true;
                result.path = result.formerPath;
                if (!platform::StartServiceA(control.get(), 0, nullptr))
                    again = ::GetLastError();
                else
                    again = WaitForAction(control.get(), ControlAction::Start, waitSeconds).error;
            }
            result.putBackError = again;
            return Failed(result, AdoptStep::Start, started.error);
        }
    }
    return result;
}

DWORD FindNssmServices(std::vector<std::string>* names)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    if (!scManager)
        return ::GetLastError();
    std::vector<scm::ServiceEntry> services;
    const DWORD listed = scm::EnumerateServices(scManager.get(), SERVICE_WIN32, &services);
    if (listed != ERROR_SUCCESS)
        return listed;
    for (const scm::ServiceEntry& entry : services) {
        const platform::ScHandle service = scm::OpenNamedService(scManager.get(), entry.name, SERVICE_QUERY_CONFIG);
        if (!service)
            continue;
        const std::string path = StoredPath(service.get());
        if (scm::IsNssmCommandLine(scm::ParseCommandLine(path, scm::kScmCommandLine, scm::IsExistingFile)))
            names->push_back(entry.name);
    }
    return ERROR_SUCCESS;
}

} // namespace commands
