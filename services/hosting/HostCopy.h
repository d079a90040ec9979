#pragma once
// Which korvaldc.exe a hosted service runs. The service runs it as Local
// System: a copy that users other than administrators may change (one in a
// download folder) would hand them the system at its next start. Such a copy is
// first put in "%ProgramFiles%\Korvald\", which only administrators may change,
// and the service runs it there.
#include <windows.h>

#include <string>
#include <vector>

#include "services/hosting/HostFileRules.h"

struct HostPlan {
    HostCopyAction action = HostCopyAction::UseSource;
    std::string source;             // the korvaldc.exe beside this program
    std::string host;               // the one the service is to run
    std::vector<std::string> users; // Refuse: the services not stopped that run the safe copy
    DWORD error = ERROR_SUCCESS;    // what made looking fail; the install is then not to go on
};

// Looks at who may change the source (the audit's rule), at the safe folder
// and, when it holds another korvaldc.exe, at the services that run it. Makes
// nothing. A source whose descriptor cannot be read counts as changeable.
HostPlan PlanHost(const std::string& source);

// Puts the source in the safe folder for Copy and Replace (creating the
// folder, whose descriptor comes from its parent as the file's comes from the
// folder); nothing for the other actions. A replaced program is swapped whole.
// On failure, the error, with no folder or file of its own left behind.
DWORD PlaceHost(const HostPlan& plan);
