#pragma once
// Installing a program under Korvald's host: the service runs
// "<folder>\korvaldc.exe" host, which reads what to run from the Parameters key.
#include <windows.h>

#include <string>

#include "framework/String.h"

struct HostedServiceForm {
    std::string name;
    std::string displayName;
    DWORD serviceType = SERVICE_WIN32_OWN_PROCESS; // only the interactive bit is taken from it
    DWORD startType = SERVICE_DEMAND_START;
    DWORD errorControl = SERVICE_ERROR_IGNORE;
    const char* dependencies = nullptr; // double-NUL list, or null
    std::string program;                // the executable or batch file
    std::string arguments;
};

// Where an install stopped; Done when it did not.
enum class HostedInstallStep { Done, CreateService, Parameters, Application, AppDirectory, AppParameters, EventSource };
const char* HostedInstallStepName(HostedInstallStep step);

struct HostedInstallResult {
    HostedInstallStep step = HostedInstallStep::Done;
    DWORD error = ERROR_SUCCESS;
};

// The host beside this program: "<folder of the running module>\korvaldc.exe".
std::string HostProgramPath();
// The ImagePath of a hosted service: the host, quoted, and its verb.
std::string HostedImagePath(const std::string& hostPath);

// Creates the service own-process with the hosted ImagePath and writes
// Application, AppDirectory and AppParameters; a .bat or .cmd file runs as
// %ComSpec% /c "<file>", then registers the service's event log source with
// the host's messages. A failing step removes what was made (settings and
// service) before returning.
HostedInstallResult InstallHostedService(SC_HANDLE scManager, const HostedServiceForm& form,
                                         const std::string& hostPath);

// What the user is told when a hosted install failed past the service's
// creation (a failed creation has the creation table's text).
CString HostedInstallErrorText(const HostedInstallResult& result);
