// korvaldc install: the main window's install command, from options in place
// of the form, with the same defaults, checks, SCM values and texts.
#include "cli/Arguments.h"
#include "cli/OptionWords.h"
#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "cli/ServiceSession.h"
#include "cli/Verbs.h"
#include "framework/SystemMessage.h"
#include "services/DependencyList.h"
#include "services/HostedInstall.h"
#include "services/InstallMessages.h"
#include "services/ServiceParameters.h"
#include "services/ServicePath.h"
#include "services/ServiceProgram.h"
#include "services/ServiceType.h"

namespace
{
const char kDelayedNotSupported[] = "Delayed start is not supported by this system: the service starts automatically.";

// The answers of a system that has no delayed start (Wine answers 87 to setting it).
bool MeansNotSupported(DWORD error)
{
    return error == ERROR_INVALID_LEVEL || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED;
}

std::string ChangeErrorText(const char* item, DWORD error)
{
    return std::string("Error while changing the service.\rError type:\r\t") + GetSystemErrorText(error).str() + "\r" +
           item;
}

// Whether the main window would ask before installing the program.
bool WouldAskHosted(const ProgramCommand& command)
{
    const ProgramKind kind = ClassifyProgramFile(command.program.c_str());
    return kind == ProgramKind::NotServiceProgram || kind == ProgramKind::BatchFile;
}

// Removes a service that was created but could not be finished, so a failed
// install leaves nothing behind.
void Remove(SC_HANDLE service)
{
    platform::DeleteService(service);
}
} // namespace

int RunInstall(const InstallRequest& request)
{
    DWORD serviceType = 0;
    StartChoice start;
    DWORD errorControl = 0;
    // The parser accepts only the listed words; these cannot fail for them.
    if (!ServiceTypeFromWord(request.type, request.interactive, serviceType) || !StartFromWord(request.start, start) ||
        !ErrorControlFromWord(request.error, errorControl))
        return Fail(ERROR_INVALID_PARAMETER, "Unknown option word.");

    if (!IsValidServiceName(request.name))
        return Fail(ERROR_INVALID_NAME, CreationErrorText(ERROR_INVALID_NAME));

    std::vector<CString> entries(request.depend.begin(), request.depend.end());
    for (const CString& entry : entries)
        if (entry.IsEmpty() || entry == "+")
            return Fail(ERROR_INVALID_PARAMETER, "A dependency needs a name.");
    const CString problem = DependencyListProblem(entries);
    if (!problem.IsEmpty())
        return Fail(ERROR_INVALID_PARAMETER, problem.str());
    const std::unique_ptr<char[]> dependencies = BuildDependencyList(entries);

    const ProgramCommand command = request.hostArguments ? ProgramCommand{request.path, *request.hostArguments}
                                                         : SplitProgramCommand(request.path, IsExistingFile);
    bool hosted = request.hosted || request.hostArguments;
    if (IsOwnOrSharedProcess(serviceType) && !hosted && !request.notHosted && WouldAskHosted(command))
        return Fail(ERROR_INVALID_PARAMETER,
                    command.program + kNotServiceProgramText + " Give --hosted or --not-hosted.");
    if (hosted && !IsOwnOrSharedProcess(serviceType))
        return Fail(ERROR_INVALID_PARAMETER, "Only a Win32 service can be hosted.");
    if (hosted && !request.account.empty())
        return Fail(ERROR_INVALID_PARAMETER, "A hosted service is installed under LocalSystem: change its account "
                                             "afterwards with korvaldc set NAME account.");

    PasswordLine password;
    if (request.passwordStdin) {
        DWORD error = 0;
        if (!ReadPasswordLine(password, error))
            return Fail(error, error == ERROR_INSUFFICIENT_BUFFER ? "The password on standard input is too long."
                                                                  : "No password on standard input.");
    }

    platform::ScHandle scManager;
    const DWORD opened = OpenScm(GENERIC_WRITE, scManager);
    if (opened != ERROR_SUCCESS)
        return static_cast<int>(opened);

    const std::string display = request.displayGiven ? request.display : request.name;
    platform::ScHandle service;
    if (hosted) {
        HostedServiceForm form;
        form.name = request.name;
        form.displayName = display;
        form.serviceType = serviceType;
        form.startType = start.startType;
        form.errorControl = errorControl;
        form.dependencies = dependencies.get();
        form.program = command.program;
        form.arguments = command.arguments;
        const HostedInstallResult result = InstallHostedService(scManager.get(), form, HostProgramPath());
        if (result.step == HostedInstallStep::CreateService)
            return Fail(result.error, CreationErrorText(result.error));
        if (result.step != HostedInstallStep::Done)
            return Fail(result.error, HostedInstallErrorText(result).str());
        service.reset(platform::OpenServiceA(scManager.get(), request.name.c_str(), kServiceAccess));
        if (!service)
            return Fail(::GetLastError(), OpeningErrorText(::GetLastError()));
    } else {
        const CString path = ServicePathForScm(request.path.c_str(), serviceType, IsExistingFile);
        service.reset(platform::CreateServiceA(scManager.get(), request.name.c_str(), display.c_str(), kServiceAccess,
                                               serviceType, start.startType, errorControl, path, "", nullptr,
                                               dependencies.get(),
                                               request.account.empty() ? nullptr : request.account.c_str(),
                                               request.passwordStdin ? password.c_str() : nullptr));
        if (!service) {
            const DWORD error = ::GetLastError();
            password.Wipe();
            return Fail(error, CreationErrorText(error));
        }
    }
    password.Wipe();

    if (request.descriptionGiven) {
        std::string text = request.description;
        SERVICE_DESCRIPTIONA description = {&text[0]};
        if (!platform::ChangeServiceConfig2A(service.get(), SERVICE_CONFIG_DESCRIPTION, &description)) {
            const DWORD error = ::GetLastError();
            Remove(service.get());
            return Fail(error, ChangeErrorText("Description", error));
        }
    }
    bool delayedRefused = false;
    if (start.delayed) {
        SERVICE_DELAYED_AUTO_START_INFO delayed = {TRUE};
        if (!platform::ChangeServiceConfig2A(service.get(), SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed)) {
            const DWORD error = ::GetLastError();
            if (!MeansNotSupported(error)) {
                Remove(service.get());
                return Fail(error, ChangeErrorText("Start type", error));
            }
            delayedRefused = true;
        }
    }
    PrintLine(kInstalledText);
    if (delayedRefused)
        PrintError(kDelayedNotSupported);
    return 0;
}
