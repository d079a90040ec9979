#pragma once
// Install, uninstall and control: the work of the main window's and the
// control window's commands and of korvaldc's verbs, in one place. Each
// routine takes what to do and returns the step that failed with its Win32
// error; the caller asks its own questions before and tells the outcome after
// (a message box, or a line and an exit code).
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "base/TextEncoding.h"
#include "framework/String.h"
#include "services/commands/CommandHandles.h"
#include "services/hosting/HostedInstall.h"
#include "services/hosting/ServiceProgram.h"
#include "services/scm/ServiceType.h"

namespace commands
{
// The call a command stopped at; Done when it did all it had to.
enum class CommandStep {
    Done,
    OpenScm,
    OpenService,
    CreateService,
    HostedSettings, // writing the host's settings of a hosted install
    Description,
    DelayedStart,
    DeleteService,
    StartService,
    ControlService,
    QueryStatus,
    Wait, // the service did not reach the state in time, or its start failed
};

struct CommandResult {
    CommandStep step = CommandStep::Done;
    DWORD error = ERROR_SUCCESS;
    bool Succeeded() const { return step == CommandStep::Done; }
};

// What a command asks of the SCM and of the service it opens or makes. The
// main window keeps the masks it has always asked (kWindowCommandAccess);
// korvaldc and the services file ask only what their calls use.
struct CommandAccess {
    DWORD scm = 0;
    DWORD service = 0;
};
// GENERIC_WRITE of the SCM; GENERIC_WRITE with SERVICE_ALL_ACCESS of the service.
extern const CommandAccess kWindowCommandAccess;
// Connect, and DELETE of the service: all that marking it for deletion uses.
extern const CommandAccess kUninstallAccess;

// Whether installing this program as it is calls for the hosted question: an
// executable that never talks to the SCM, or a batch file.
bool NeedsHostedQuestion(const hosted::ProgramCommand& command);

// Opens the SCM (OpenServiceManager: this machine's active database) into
// `handles`, a failure reported as the command's step.
CommandResult OpenScmFor(CommandHandles& handles, DWORD access);
// Opens the SCM, then the service (OpenNamedService), into `handles`.
CommandResult OpenServiceFor(CommandHandles& handles, const std::string& name, DWORD scmAccess, DWORD serviceAccess,
                             base::TextEncoding encoding = base::TextEncoding::Ansi);
// What the user is told when that opening failed, for the commands that hand
// the service to a window (control, properties) and korvaldc's verbs.
CString ServiceOpenErrorText(const CommandResult& result);

struct InstallServiceRequest {
    std::string name;
    std::string displayName;
    std::string path; // as typed: an unquoted path with blanks is quoted when it names a file
    DWORD serviceType = SERVICE_WIN32_OWN_PROCESS;
    DWORD startType = SERVICE_DEMAND_START;
    DWORD errorControl = SERVICE_ERROR_IGNORE;
    bool delayedStart = false;         // with an automatic start
    std::string account;               // empty: LocalSystem
    const wchar_t* password = nullptr; // UTF-16, the caller's, which it wipes
    std::optional<std::string> description;
    // Set: the service is run by Korvald's host, and this is what it runs.
    std::optional<hosted::ProgramCommand> hosted;
    // With `hosted`: the caller writes the host's values itself (HostedServiceForm).
    bool hostedSettingsByCaller = false;
    // Asked once the SCM is open, before the service is made (the main window
    // opens its dependencies window there): the double-NUL list, or null.
    std::function<const char*()> dependencies;
    // The texts' encoding (the password's aside); a hosted service's name is
    // in the ANSI code page whatever it is (see HostedServiceForm).
    base::TextEncoding encoding = base::TextEncoding::Ansi;
    // What to ask: the window's masks, or InstallAccess(request). A hosted
    // install's creation asks DELETE alone, which takes back a failed install.
    CommandAccess access;
};

// What the install of this request uses: creating a service, and of that
// service changing the items written after the creation, deleting it again
// when one fails, and reading back a refused delayed start.
CommandAccess InstallAccess(const InstallServiceRequest& request);

struct InstallServiceResult : CommandResult {
    hosted::HostedInstallResult hosted; // where a hosted install stopped
    bool delayedStartRefused = false;   // the system has no delayed start: automatic it is
};

// Opens the SCM for writing, creates the service (or the hosted service with
// its settings) and writes the description and the delayed start. A failure
// after the creation removes the service again.
InstallServiceResult InstallService(const InstallServiceRequest& request, CommandHandles& handles);
// What the user is told about a failed install.
CString InstallErrorText(const InstallServiceResult& result);

// Opens the service with `access` and marks it for deletion; then removes its
// event log source when that is the host's.
CommandResult UninstallService(const std::string& name, CommandHandles& handles, const CommandAccess& access,
                               base::TextEncoding encoding = base::TextEncoding::Ansi);
// What the user is told about a failed uninstall.
CString UninstallErrorText(const CommandResult& result);

enum class ControlAction { Start, Stop, Pause, Continue };

// What a korvaldc verb asks of the service to do the action and watch it.
DWORD ControlAccess(ControlAction action);
// Starts the service with exactly one argument, `parameter` (even empty), or
// sends it the action's control, the SCM's answer going to `answer`.
CommandResult SendServiceAction(SC_HANDLE service, ControlAction action, const char* parameter, SERVICE_STATUS* answer);
// Polls until the service is in the state the action aims at, for at most
// `seconds`. A start that ends stopped with an exit code failed with that code.
CommandResult WaitForAction(SC_HANDLE service, ControlAction action, unsigned seconds);
// What the user is told about a failed control: the open, the call or the wait.
CString ControlErrorText(ControlAction action, const CommandResult& result);

} // namespace commands
