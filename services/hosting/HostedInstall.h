#pragma once
// Installing a program under Korvald's host: the service runs
// "<Program Files>\Korvald\korvaldc.exe" host, which reads what to run from the
// Parameters key.
#include <windows.h>

#include <string>

#include "base/TextEncoding.h"
#include "framework/String.h"
#include "services/audit/AuditRules.h"
#include "services/hosting/HostCopy.h"

namespace hosted
{
struct HostedServiceForm {
    std::string name;
    std::string displayName;
    DWORD serviceType = SERVICE_WIN32_OWN_PROCESS; // only the interactive bit is taken from it
    DWORD startType = SERVICE_DEMAND_START;
    DWORD errorControl = SERVICE_ERROR_IGNORE;
    const char* dependencies = nullptr; // double-NUL list, or null
    std::string program;                // the executable or batch file
    std::string arguments;
    // The texts' encoding; the name is in the ANSI code page whatever it is,
    // as the host finds its settings by it through the narrow calls.
    base::TextEncoding encoding = base::TextEncoding::Ansi;
    // What the creation asks of the service: the handle only takes back a
    // failed install (DELETE).
    DWORD access = DELETE;
    // The caller writes the Parameters key's values itself, exactly as it
    // holds them (a services file): none are written here.
    bool settingsByCaller = false;
};

// Where an install stopped; Done when it did not.
enum class HostedInstallStep {
    Done,
    CheckHost, // looking at the korvaldc.exe the service is to run
    HostInUse, // another korvaldc.exe is in the safe folder, run by services not stopped
    CreateService,
    Parameters,
    Application,
    AppDirectory,
    AppParameters,
    EventSource,
    PlaceHost, // copying korvaldc.exe to the safe folder
};
const char* HostedInstallStepName(HostedInstallStep step);

struct HostedInstallResult {
    HostedInstallStep step = HostedInstallStep::Done;
    DWORD error = ERROR_SUCCESS;
    HostPlan host; // which korvaldc.exe the service runs, and why
    // Once done: the program's paths others than administrators may write,
    // for the caller to warn of (see audit::WritableHostedPaths).
    std::vector<audit::Row> writable;
    // The event log source of the service's name when it is another
    // program's: left as it is, nothing registered (the install goes on).
    std::string foreignEventSource;
};

// The host beside this program: "<folder of the running module>\korvaldc.exe".
std::string HostProgramPath();
// The ImagePath of a hosted service: the host, quoted, and its verb.
std::string HostedImagePath(const std::string& hostPath);

// The two halves of pointing a service at the host, shared by the install and
// by the adoption of a service another wrapper ran. First, which korvaldc.exe
// the service is to run (see HostCopy.h), with the steps CheckHost or
// HostInUse when it cannot; makes nothing.
HostedInstallResult PrepareHost(const std::string& hostPath);
// Then, once the service runs that host: registers the service's event log
// source with the host's messages and copies the host to the safe folder when
// planned. A failing step takes back the source and is set in *result. The
// name is text of `encoding`.
void FinishHostedService(const std::string& name, HostedInstallResult* result,
                         base::TextEncoding encoding = base::TextEncoding::Ansi);

// Creates the service own-process with the hosted ImagePath and writes
// Application, AppDirectory and AppParameters; a .bat or .cmd file runs as
// %ComSpec% /c "<file>", then registers the service's event log source with
// the host's messages. The host is the copy of hostPath in the Program Files
// folder (see HostCopy.h), copied there last. A failing step removes what was made (settings, source
// and service) before returning; a refused one makes nothing.
HostedInstallResult InstallHostedService(SC_HANDLE scManager, const HostedServiceForm& form,
                                         const std::string& hostPath);

// What the user is told when a hosted install failed before or past the
// service's creation (a failed creation has the creation table's text).
CString HostedInstallErrorText(const HostedInstallResult& result);
// The lines a successful hosted install adds to its outcome: that the service
// runs the copy in the Program Files folder when others than administrators may
// change the korvaldc.exe beside this program, and that the event log source
// was left to another program; else empty. Lines are separated by "\n".
std::string HostedInstallNote(const HostedInstallResult& result);

} // namespace hosted
