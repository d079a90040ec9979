#pragma once
// The security audit of the installed services and drivers, and the one thing
// it mends: an unquoted program path. Reads through the platform layer only;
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

// Every finding of every installed service, drivers included. A service, key
// or file that cannot be read gives a not-readable row with the reason.
Report RunAudit();

struct FixResult {
    DWORD error = ERROR_SUCCESS; // of the first call that failed
    bool changed = false;        // false when the path needed no quotes (any more)
    std::string path;            // the program path as configured afterwards
};

// Puts the program of the service's unquoted command line in double quotes,
// arguments after the closing quote, through ChangeServiceConfigA; then reads
// the configuration again for the path it now holds.
FixResult QuoteServicePath(const std::string& service);

} // namespace audit
