// korvaldc install: the main window's install command, from options in place
// of the form, with the same defaults, checks, SCM values and texts.
#include "cli/AccountOption.h"
#include "cli/Arguments.h"
#include "services/settings/SettingWords.h"
#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "cli/Verbs.h"
#include "services/scm/ConfigRules.h"
#include "services/scm/DependencyList.h"
#include "services/commands/InstallMessages.h"
#include "services/commands/ServiceCommands.h"
#include "services/scm/ServicePath.h"
#include "services/hosting/ServiceProgram.h"

int RunInstall(const InstallRequest& request)
{
    commands::InstallServiceRequest install;
    settings::StartChoice start;
    // The parser accepts only the listed words; these cannot fail for them.
    if (!settings::ServiceTypeFromWord(request.type, request.interactive, install.serviceType) ||
        !settings::StartFromWord(request.start, start) ||
        !settings::ErrorControlFromWord(request.error, install.errorControl))
        return Fail(ERROR_INVALID_PARAMETER, "Unknown option word.");
    install.startType = start.startType;
    install.delayedStart = start.delayed;

    if (!IsValidServiceName(request.name))
        return Fail(ERROR_INVALID_NAME, AnsiToUtf8(commands::CreationErrorText(ERROR_INVALID_NAME)));

    std::vector<CString> entries(request.depend.begin(), request.depend.end());
    for (const CString& entry : entries)
        if (entry.IsEmpty() || entry == "+")
            return Fail(ERROR_INVALID_PARAMETER, "A dependency needs a name.");
    const CString problem = scm::DependencyListProblem(entries);
    if (!problem.IsEmpty())
        return Fail(ERROR_INVALID_PARAMETER, AnsiToUtf8(problem.str()));
    const std::unique_ptr<char[]> dependencies = scm::BuildDependencyList(entries);

    // Where the window asks its hosted question, korvaldc needs the answer given.
    const hosted::ProgramCommand command = request.hostArguments
                                               ? hosted::ProgramCommand{request.path, *request.hostArguments}
                                               : hosted::SplitProgramCommand(request.path, scm::IsExistingFile);
    const bool hosted = request.hosted || request.hostArguments;
    const bool win32 = scm::IsOwnOrSharedProcess(install.serviceType);
    if (win32 && !hosted && !request.notHosted && commands::NeedsHostedQuestion(command))
        return Fail(ERROR_INVALID_PARAMETER,
                    AnsiToUtf8(command.program + commands::kNotServiceProgramText + " Give --hosted or --not-hosted."));
    if (hosted && !win32)
        return Fail(ERROR_INVALID_PARAMETER, "Only a Win32 service can be hosted.");
    if (request.harden && !request.account.empty())
        return Fail(ERROR_INVALID_PARAMETER,
                    "--harden gives the service an account of its own: it takes no --account.");
    if (hosted && !request.account.empty())
        return Fail(ERROR_INVALID_PARAMETER, "A hosted service is installed under LocalSystem: change its account "
                                             "afterwards with korvaldc set NAME account.");

    scm::Secret password;
    if (request.passwordStdin) {
        if (const int failed = ReadPasswordFromInput(&password))
            return failed;
    }

    install.name = request.name;
    install.displayName = request.displayGiven ? request.display : request.name;
    install.path = request.path;
    // Named as korvaldc set names it: a bare name is a local account.
    install.account = request.account.empty() ? std::string() : AccountForScm(request.account);
    // An account the system logs on itself takes no password (a virtual or
    // managed one is refused with one): a line read is not sent.
    install.password = request.passwordStdin && scm::AccountTakesPassword(install.account) ? password.get() : nullptr;
    if (request.descriptionGiven)
        install.description = request.description;
    if (hosted)
        install.hosted = command;
    install.dependencies = [&dependencies] { return static_cast<const char*>(dependencies.get()); };
    install.access = commands::InstallAccess(install);

    commands::CommandHandles handles;
    const commands::InstallServiceResult result = commands::InstallService(install, handles);
    password.Wipe();
    if (!result.Succeeded())
        return Fail(result.error, AnsiToUtf8(commands::InstallErrorText(result).str()));
    PrintLine(commands::kInstalledText);
    const std::string note = hosted::HostedInstallNote(result.hosted);
    if (!note.empty())
        PrintLine(AnsiToUtf8(note));
    PrintWritableWarnings(result.hosted.writable);
    if (result.delayedStartRefused)
        PrintError(commands::kDelayedStartRefusedText);
    if (request.harden) {
        // Installed either way; a harden that fails undoes only itself.
        HardenRequest harden;
        harden.names = {request.name};
        return RunHarden(harden);
    }
    return install.account.empty() ? 0 : GrantLogonRightTo(install.account);
}
