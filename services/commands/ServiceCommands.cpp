#include "services/commands/ServiceCommands.h"

#include "base/Utf8.h"
#include "platform/Scm.h"
#include "services/audit/Audit.h"
#include "services/commands/ControlMessages.h"
#include "services/commands/InstallMessages.h"
#include "services/hosting/HostEventSource.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"
#include "services/scm/ServiceParameters.h"
#include "services/scm/ServicePath.h"

namespace commands
{
namespace
{
const DWORD kPollMs = 200;

CommandResult Failed(CommandStep step, DWORD error)
{
    CommandResult result;
    result.step = step;
    result.error = error;
    return result;
}

// Whether the refused write of the delayed start means the system has none.
// An answer that may mean either (Wine answers 87 to setting it) is settled by
// reading the item back, as the properties window reads it.
bool MeansNoDelayedStart(SC_HANDLE service, DWORD error)
{
    if (!scm::IsNotSupportedWrite(error, true))
        return false;
    if (scm::IsNotSupportedWrite(error, false))
        return true;
    scm::ScmRecord record;
    return scm::IsNotSupportedAnswer(scm::QueryConfig2(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &record));
}

// The items written after the creation; a failure takes the service back, so
// that a failed install leaves nothing behind.
void WriteAfterCreation(const InstallServiceRequest& request, SC_HANDLE service, InstallServiceResult& result)
{
    if (request.description) {
        if (!scm::ChangeDescription(service, *request.description, request.encoding)) {
            const DWORD error = ::GetLastError();
            platform::DeleteService(service);
            result.step = CommandStep::Description;
            result.error = error;
            return;
        }
    }
    if (request.delayedStart) {
        SERVICE_DELAYED_AUTO_START_INFO delayed = {TRUE};
        if (!platform::ChangeServiceConfig2A(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed)) {
            const DWORD error = ::GetLastError();
            if (!MeansNoDelayedStart(service, error)) {
                platform::DeleteService(service);
                result.step = CommandStep::DelayedStart;
                result.error = error;
                return;
            }
            result.delayedStartRefused = true;
        }
    }
}

DWORD TargetState(ControlAction action)
{
    switch (action) {
    case ControlAction::Start: return SERVICE_RUNNING;
    case ControlAction::Stop: return SERVICE_STOPPED;
    case ControlAction::Pause: return SERVICE_PAUSED;
    case ControlAction::Continue: return SERVICE_RUNNING;
    }
    return SERVICE_RUNNING;
}

DWORD ControlCode(ControlAction action)
{
    switch (action) {
    case ControlAction::Stop: return SERVICE_CONTROL_STOP;
    case ControlAction::Pause: return SERVICE_CONTROL_PAUSE;
    case ControlAction::Continue: return SERVICE_CONTROL_CONTINUE;
    case ControlAction::Start: break;
    }
    return 0;
}

CString ActionErrorText(ControlAction action, DWORD error)
{
    return action == ControlAction::Start ? StartServiceErrorText(error) : ControlServiceErrorText(error);
}
} // namespace

const CommandAccess kWindowCommandAccess = {GENERIC_WRITE, scm::kServiceAccess};
const CommandAccess kUninstallAccess = {SC_MANAGER_CONNECT, DELETE};

CommandAccess InstallAccess(const InstallServiceRequest& request)
{
    CommandAccess access;
    access.scm = SC_MANAGER_CREATE_SERVICE;
    if (request.description || request.delayedStart)
        access.service |= SERVICE_CHANGE_CONFIG | DELETE;
    if (request.delayedStart)
        access.service |= SERVICE_QUERY_CONFIG;
    return access;
}

bool NeedsHostedQuestion(const hosted::ProgramCommand& command)
{
    const hosted::ProgramKind kind = hosted::ClassifyProgramFile(command.program.c_str());
    return kind == hosted::ProgramKind::NotServiceProgram || kind == hosted::ProgramKind::BatchFile;
}

CommandResult OpenScmFor(CommandHandles& handles, DWORD access)
{
    platform::ScHandle scManager = scm::OpenServiceManager(access);
    const DWORD error = scManager ? ERROR_SUCCESS : ::GetLastError();
    if (!handles.SetScManager(std::move(scManager)))
        return Failed(CommandStep::OpenScm, error);
    return {};
}

CommandResult OpenServiceFor(CommandHandles& handles, const std::string& name, DWORD scmAccess, DWORD serviceAccess,
                             base::TextEncoding encoding)
{
    const CommandResult opened = OpenScmFor(handles, scmAccess);
    if (!opened.Succeeded())
        return opened;
    platform::ScHandle service = scm::OpenNamedService(handles.ScManager(), name, serviceAccess, encoding);
    const DWORD error = service ? ERROR_SUCCESS : ::GetLastError();
    if (!handles.SetService(std::move(service)))
        return Failed(CommandStep::OpenService, error);
    return {};
}

CString ServiceOpenErrorText(const CommandResult& result)
{
    return result.step == CommandStep::OpenScm ? CString(kScmOpenErrorText) : OpenServiceErrorText(result.error);
}

InstallServiceResult InstallService(const InstallServiceRequest& request, CommandHandles& handles)
{
    InstallServiceResult result;
    const CommandResult opened = OpenScmFor(handles, request.access.scm);
    if (!opened.Succeeded()) {
        static_cast<CommandResult&>(result) = opened;
        return result;
    }
    const char* dependencies = request.dependencies ? request.dependencies() : nullptr;

    if (request.hosted) {
        hosted::HostedServiceForm form;
        form.name = request.name;
        form.displayName = request.displayName;
        form.serviceType = request.serviceType;
        form.startType = request.startType;
        form.errorControl = request.errorControl;
        form.dependencies = dependencies;
        form.program = request.hosted->program;
        form.arguments = request.hosted->arguments;
        form.encoding = request.encoding;
        form.access = DELETE;
        form.settingsByCaller = request.hostedSettingsByCaller;
        result.hosted = hosted::InstallHostedService(handles.ScManager(), form, hosted::HostProgramPath());
        if (result.hosted.step != hosted::HostedInstallStep::Done) {
            result.step = result.hosted.step == hosted::HostedInstallStep::CreateService ? CommandStep::CreateService
                                                                                         : CommandStep::HostedSettings;
            result.error = result.hosted.error;
            return result;
        }
        std::string ansiName = request.name;
        if (request.encoding == base::TextEncoding::Ansi || base::Utf8ToAnsi(request.name, &ansiName))
            result.hosted.writable = audit::WritableHostedPaths(ansiName);
        // The hosted install has closed its handle; only more items need one.
        if (!request.description && !request.delayedStart)
            return result;
        platform::ScHandle service =
            scm::OpenNamedService(handles.ScManager(), request.name, request.access.service, request.encoding);
        const DWORD openError = service ? ERROR_SUCCESS : ::GetLastError();
        if (!handles.SetService(std::move(service))) {
            result.step = CommandStep::OpenService;
            result.error = openError;
            return result;
        }
    } else {
        scm::ServiceCreation creation;
        creation.name = request.name;
        creation.displayName = request.displayName;
        creation.access = request.access.service;
        creation.serviceType = request.serviceType;
        creation.startType = request.startType;
        creation.errorControl = request.errorControl;
        creation.path =
            scm::ServicePathForScm(request.path.c_str(), request.serviceType, scm::FileTestFor(request.encoding)).str();
        creation.dependencies = dependencies;
        creation.account = request.account.empty() ? nullptr : request.account.c_str();
        creation.password = request.password;
        platform::ScHandle created = scm::CreateNamedService(handles.ScManager(), creation, request.encoding);
        const DWORD createError = created ? ERROR_SUCCESS : ::GetLastError();
        if (!handles.SetService(std::move(created))) {
            result.step = CommandStep::CreateService;
            result.error = createError;
            return result;
        }
    }
    WriteAfterCreation(request, handles.Service(), result);
    return result;
}

CString InstallErrorText(const InstallServiceResult& result)
{
    switch (result.step) {
    case CommandStep::OpenScm: return kScmOpenErrorText;
    case CommandStep::CreateService: return CreationErrorText(result.error);
    case CommandStep::HostedSettings: return hosted::HostedInstallErrorText(result.hosted);
    case CommandStep::OpenService: return OpeningErrorText(result.error);
    case CommandStep::Description: return InstallChangeErrorText("Description", result.error);
    case CommandStep::DelayedStart: return InstallChangeErrorText("Start type", result.error);
    default: return CString();
    }
}

CommandResult UninstallService(const std::string& name, CommandHandles& handles, const CommandAccess& access,
                               base::TextEncoding encoding)
{
    const CommandResult opened = OpenServiceFor(handles, name, access.scm, access.service, encoding);
    if (!opened.Succeeded())
        return opened;
    if (!platform::DeleteService(handles.Service()))
        return Failed(CommandStep::DeleteService, ::GetLastError());
    // The service is gone whatever becomes of its event log source: a source
    // left behind costs nothing but a key.
    hosted::RemoveHostEventSource(name, encoding);
    return {};
}

CString UninstallErrorText(const CommandResult& result)
{
    switch (result.step) {
    case CommandStep::OpenScm: return kScmOpenErrorText;
    case CommandStep::OpenService: return OpeningErrorText(result.error);
    case CommandStep::DeleteService: return DeletionErrorText(result.error);
    default: return CString();
    }
}

DWORD ControlAccess(ControlAction action)
{
    switch (action) {
    case ControlAction::Start: return SERVICE_START | SERVICE_QUERY_STATUS;
    case ControlAction::Stop: return SERVICE_STOP | SERVICE_QUERY_STATUS;
    case ControlAction::Pause:
    case ControlAction::Continue: return SERVICE_PAUSE_CONTINUE | SERVICE_QUERY_STATUS;
    }
    return SERVICE_QUERY_STATUS;
}

CommandResult SendServiceAction(SC_HANDLE service, ControlAction action, const char* parameter, SERVICE_STATUS* answer)
{
    if (action == ControlAction::Start) {
        LPCSTR arguments[1] = {parameter};
        if (!platform::StartServiceA(service, 1, arguments))
            return Failed(CommandStep::StartService, ::GetLastError());
        return {};
    }
    if (!platform::ControlService(service, ControlCode(action), answer))
        return Failed(CommandStep::ControlService, ::GetLastError());
    return {};
}

CommandResult WaitForAction(SC_HANDLE service, ControlAction action, unsigned seconds)
{
    const DWORD target = TargetState(action);
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (;;) {
        SERVICE_STATUS status = {};
        const DWORD queried = scm::QueryStatus(service, &status);
        if (queried != ERROR_SUCCESS)
            return Failed(CommandStep::QueryStatus, queried);
        if (status.dwCurrentState == target)
            return {};
        if (target == SERVICE_RUNNING && status.dwCurrentState == SERVICE_STOPPED && status.dwWin32ExitCode != NO_ERROR)
            return Failed(CommandStep::Wait, status.dwWin32ExitCode);
        if (::GetTickCount64() >= deadline)
            return Failed(CommandStep::Wait, ERROR_SERVICE_REQUEST_TIMEOUT);
        ::Sleep(kPollMs);
    }
}

CString ControlErrorText(ControlAction action, const CommandResult& result)
{
    switch (result.step) {
    case CommandStep::OpenScm:
    case CommandStep::OpenService: return ServiceOpenErrorText(result);
    case CommandStep::StartService:
    case CommandStep::ControlService:
    case CommandStep::Wait: return ActionErrorText(action, result.error);
    case CommandStep::QueryStatus: return kStatusQueryErrorText;
    default: return CString();
    }
}

} // namespace commands
