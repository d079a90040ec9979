#pragma once
// Which korvaldc.exe a hosted service runs. The service runs it as Local
// System: a copy that users other than administrators may change (one in a
// download folder, or any folder of an administrator's own, which the
// unelevated programs of that administrator may write too) would hand them the
// system at its next start. So every hosted service runs the copy in
// "%ProgramFiles%\Korvald\", which only administrators may change, put there
// from this program's folder when it is not there yet.
#include <windows.h>

#include <string>
#include <vector>

#include "services/hosting/HostFileRules.h"

namespace hosted
{
struct HostPlan {
    HostCopyAction action = HostCopyAction::UseSource;
    std::string source;             // the korvaldc.exe beside this program
    std::string host;               // the one the service is to run: the safe copy
    bool sourceWritable = false;    // others than administrators may change the source or its folder
    std::vector<std::string> users; // Refuse: the services not stopped that run the safe copy
    DWORD error = ERROR_SUCCESS;    // what made looking fail; the install is then not to go on
};

// The machine's Program Files folder as the system records it (not the
// environment, which the caller's own account may set); empty when unknown.
std::string ProgramFilesFolder();

// Looks at the safe folder and, when it holds another korvaldc.exe, at the
// services that run it; and at who may change the source (the audit's rule),
// for the outcome's note. Makes nothing. A source whose descriptor cannot be
// read counts as changeable.
HostPlan PlanHost(const std::string& source);

// Puts the source in the safe folder for Copy and Replace (creating the
// folder, whose descriptor is inherited from Program Files as the file's is
// from the folder: nothing looser is ever set); nothing for the other actions. A replaced program is swapped whole.
// On failure, the error, with no folder or file of its own left behind.
DWORD PlaceHost(const HostPlan& plan);

} // namespace hosted
