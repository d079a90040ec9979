#include "services/hosting/HostedInstall.h"

#include "base/Utf8.h"
#include "framework/SystemMessage.h"
#include "platform/Registry.h"
#include "platform/Scm.h"
#include "services/audit/AuditRules.h"
#include "services/ErrorText.h"
#include "services/hosting/HostEventSource.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/NamedKeys.h"
#include "services/hosting/Preshutdown.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceParameters.h"

namespace hosted
{
namespace
{
bool IsBatchFile(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos)
        return false;
    const std::string extension = path.substr(dot);
    return lstrcmpiA(extension.c_str(), ".bat") == 0 || lstrcmpiA(extension.c_str(), ".cmd") == 0;
}

// Takes back a half-made install: the settings, then the service itself.
void Undo(SC_HANDLE service, const std::string& name, base::TextEncoding encoding)
{
    hosted::DeleteTree(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(name), encoding);
    RemoveHostEventSource(name, encoding);
    platform::DeleteService(service);
}
} // namespace

const char* HostedInstallStepName(HostedInstallStep step)
{
    switch (step) {
    case HostedInstallStep::Done: return "done";
    case HostedInstallStep::CheckHost: return "checking the korvaldc.exe in the Program Files folder";
    case HostedInstallStep::HostInUse: return "replacing the korvaldc.exe in the Program Files folder";
    case HostedInstallStep::CreateService: return "creating the service";
    case HostedInstallStep::Parameters: return "creating its Parameters key";
    case HostedInstallStep::Application: return "writing Application";
    case HostedInstallStep::AppDirectory: return "writing AppDirectory";
    case HostedInstallStep::AppParameters: return "writing AppParameters";
    case HostedInstallStep::EventSource: return "registering its event log source";
    case HostedInstallStep::PlaceHost: return "copying korvaldc.exe to the Program Files folder";
    }
    return "?";
}

std::string HostProgramPath()
{
    HMODULE self = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&HostProgramPath), &self);
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(self, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return "korvaldc.exe";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.assign(path.size() * 2, '\0');
    }
    const std::string folder = hosted::FolderOf(path);
    return folder.empty() ? "korvaldc.exe" : folder + (folder.back() == '\\' ? "" : "\\") + "korvaldc.exe";
}

std::string HostedImagePath(const std::string& hostPath)
{
    return "\"" + hostPath + "\" host";
}

HostedInstallResult PrepareHost(const std::string& hostPath)
{
    HostedInstallResult result;
    result.host = PlanHost(hostPath);
    if (result.host.error != ERROR_SUCCESS) {
        result.step = HostedInstallStep::CheckHost;
        result.error = result.host.error;
    } else if (result.host.action == HostCopyAction::Refuse) {
        result.step = HostedInstallStep::HostInUse;
        result.error = ERROR_SHARING_VIOLATION;
    }
    return result;
}

void FinishHostedService(const std::string& name, HostedInstallResult* result, base::TextEncoding encoding)
{
    bool foreign = false;
    LONG code = RegisterHostEventSource(name, result->host.host, &foreign, encoding);
    if (foreign)
        result->foreignEventSource = name;
    if (code != ERROR_SUCCESS) {
        result->step = HostedInstallStep::EventSource;
        result->error = static_cast<DWORD>(code);
        return;
    }
    // Last, so that a failure before it copies nothing and its own failure
    // has only the registry to take back.
    const DWORD placed = PlaceHost(result->host);
    if (placed != ERROR_SUCCESS) {
        RemoveHostEventSource(name, encoding);
        result->step = HostedInstallStep::PlaceHost;
        result->error = placed;
    }
}

HostedInstallResult InstallHostedService(SC_HANDLE scManager, const HostedServiceForm& form,
                                         const std::string& hostPath)
{
    HostedInstallResult result = PrepareHost(hostPath);
    if (result.step != HostedInstallStep::Done)
        return result;

    const DWORD type = SERVICE_WIN32_OWN_PROCESS | (form.serviceType & SERVICE_INTERACTIVE_PROCESS);
    const std::string imagePath = HostedImagePath(result.host.host);
    scm::ServiceCreation creation;
    creation.name = form.name;
    creation.displayName = form.displayName;
    creation.access = form.access;
    creation.serviceType = type;
    creation.startType = form.startType;
    creation.errorControl = form.errorControl;
    // The host's path is this program's own, in the ANSI code page.
    creation.path = form.encoding == base::TextEncoding::Utf8 ? base::AnsiToUtf8(imagePath) : imagePath;
    creation.dependencies = form.dependencies;
    platform::ScHandle service = scm::CreateNamedService(scManager, creation, form.encoding);
    if (!service) {
        result.step = HostedInstallStep::CreateService;
        result.error = ::GetLastError();
        return result;
    }

    std::string application = form.program;
    std::string parameters = form.arguments;
    if (IsBatchFile(form.program)) {
        application = "%ComSpec%";
        parameters = "/c \"" + form.program + "\"" + (form.arguments.empty() ? "" : " " + form.arguments);
    }

    const auto failed = [&result](HostedInstallStep step, LONG code) {
        result.step = step;
        result.error = static_cast<DWORD>(code);
    };
    // Three values set, nothing read; none when the caller writes its own.
    if (!form.settingsByCaller) {
        platform::RegKey key;
        LONG code = hosted::CreateKey(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(form.name), KEY_SET_VALUE, &key,
                                      nullptr, form.encoding);
        if (code != ERROR_SUCCESS)
            failed(HostedInstallStep::Parameters, code);
        else if ((code = hosted::WriteString(key.get(), hosted::kApplication, application, form.encoding)) !=
                 ERROR_SUCCESS)
            failed(HostedInstallStep::Application, code);
        else if ((code = hosted::WriteString(key.get(), hosted::kAppDirectory, hosted::FolderOf(form.program),
                                             form.encoding)) != ERROR_SUCCESS)
            failed(HostedInstallStep::AppDirectory, code);
        else if ((code = hosted::WriteString(key.get(), hosted::kAppParameters, parameters, form.encoding)) !=
                 ERROR_SUCCESS)
            failed(HostedInstallStep::AppParameters, code);
    }
    if (result.step == HostedInstallStep::Done)
        FinishHostedService(form.name, &result, form.encoding);
    if (result.step != HostedInstallStep::Done)
        Undo(service.get(), form.name, form.encoding);
    else // Best effort: the host warns at each start while the time is short.
        hosted::RaisePreshutdownWhenShort(form.name, form.encoding);
    return result;
}

CString HostedInstallErrorText(const HostedInstallResult& result)
{
    if (result.step == HostedInstallStep::HostInUse)
        return CString("Error while installing the hosted service: " + result.host.host +
                       " is another version of korvaldc.exe, run by services that are not stopped: " +
                       audit::JoinNames(result.host.users) + ". Stop them and install again; nothing was installed.");
    return StepErrorText(CString("Error while installing the hosted service: ") + HostedInstallStepName(result.step) +
                             " failed, so nothing was installed.",
                         GetSystemErrorText(result.error));
}

std::string HostedInstallNote(const HostedInstallResult& result)
{
    if (result.step != HostedInstallStep::Done)
        return std::string();
    std::string note;
    if (result.host.sourceWritable)
        note = HostCopyText(result.host.action, result.host.source, result.host.host);
    if (!result.foreignEventSource.empty())
        note += (note.empty() ? "" : "\n") + ForeignEventSourceText(result.foreignEventSource);
    return note;
}

} // namespace hosted
