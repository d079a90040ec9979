#pragma once
// The security audit of the installed services and drivers, and the two
// things it mends: an unquoted program path, and a hosted service whose host
// lies outside the Program Files folder. Reads through the platform layer only;
// shows nothing, so the window and the command line share it.
#include <windows.h>

#include <string>
#include <vector>

#include "services/audit/AuditRules.h"

namespace audit
{

struct Report {
    std::vector<Row> rows; // sorted, high first
    int servicesRead = 0;  // services whose configuration was read
    // Set when the services could not be listed at all; rows is empty then.
    DWORD listError = ERROR_SUCCESS;
    std::string listReason;
};

// What the window and the command line say when the services could not be listed.
std::string ListErrorText(const Report& report);

// A user account of this machine that belongs to Administrators, directly or
// through other groups; anything that cannot be looked up is not one.
bool IsAdministratorAccount(const std::string& sid);
// The audit's "administrator": a well-known administrator SID or such an account.
bool IsMachineAdministrator(const std::string& sid);

// Every finding of every installed service, drivers included. A service, key
// or file that cannot be read gives a not-readable row with the reason.
Report RunAudit();

struct FixResult {
    DWORD error = ERROR_SUCCESS; // of the first call that failed
    bool changed = false;        // false when the path needed no quotes (any more)
    // Set when the path is left as it is because no quotes can be right: why.
    std::string refusal;
    std::string path; // the program path as configured afterwards (ANSI, for showing)

    bool Fixed() const { return error == ERROR_SUCCESS && refusal.empty(); }
};

// Puts the program of the service's unquoted command line in double quotes,
// arguments after the closing quote, by the rule install quotes by (the first
// file Windows would try that exists); refuses when none exists, or when that
// file's path holds no blank. Reads and writes through the wide calls, so that
// text outside the ANSI code page is kept; then reads the configuration again
// for the path it now holds.
FixResult QuoteServicePath(const std::string& service);

// Points a hosted service whose host lies outside "%ProgramFiles%\Korvald" at
// the korvaldc.exe there, put there from this program's folder by the
// install's rules (used when the same, replaced when no running service uses
// it, else refused naming those services), with its event log source. Nothing
// changes for a service that runs the copy there already (changed is false).
// The new path takes effect at the service's next start.
FixResult MoveHostToProgramFiles(const std::string& service);

// The Fix of one audit row, as the window's Fix button and korvaldc audit --fix
// make it: QuoteServicePath for an unquoted path, MoveHostToProgramFiles for a
// host outside the Program Files folder, any other row refused.
FixResult FixRow(const Row& row);

// What a hosted install, adopt and apply warn of for the service they made or
// changed: its program (and batch file), its working folder and the folders
// of its output files where others than administrators may write, as the
// audit's writable-executable and writable-folder rows.
std::vector<Row> WritableHostedPaths(const std::string& service);

// Why a Fix did not happen, on one line: the refusal, or the system's text for
// the error.
std::string FixFailureText(const FixResult& result);

} // namespace audit
