#pragma once
// Hardening: a service that runs as Local System moved to its own virtual
// account (NT SERVICE\<name>) with its SID in its token, only the privileges
// it needs, and explicit file and key rights for that account on what it runs
// and writes, all in one step that is undone when any part fails. What it
// changes is kept in the service's key (beside Parameters, never in it), so
// that another Korvald, after a reboot, can put everything back. korvaldc
// harden's work, and the audit window's Fix of a runs-as-local-system row.
#include <windows.h>

#include <string>
#include <vector>

#include "services/audit/HardenRules.h"

namespace commands
{
struct HardenOptions {
    std::vector<std::string> writable;       // more paths the service writes (files or folders)
    std::vector<std::string> keepPrivileges; // privileges it keeps besides SeChangeNotifyPrivilege
    bool restart = false;                    // restart a running service so that the change takes effect
    unsigned waitSeconds = 60;               // for each stop and start of the restart
};

// The subkey of the service's key that holds the undo record.
extern const char kHardenRecordKey[];

// "none", "unrestricted", "restricted" (the SID type's number otherwise).
std::string SidTypeWord(DWORD sidType);

// What harden does to one service (or, for an undo, puts back).
struct HardenPlan {
    std::string name;
    std::string account;       // the account it runs as afterwards
    std::string formerAccount; // as the SCM holds it now
    bool accountChange = false;
    bool sidTypeKnown = false; // false: the system keeps no SID type (it answered ERROR_INVALID_LEVEL)
    DWORD formerSidType = SERVICE_SID_TYPE_NONE;
    DWORD sidType = SERVICE_SID_TYPE_UNRESTRICTED;
    bool sidTypeChange = false;
    bool privilegesKnown = false; // as sidTypeKnown
    std::vector<std::string> formerPrivileges;
    std::vector<std::string> privileges;
    bool privilegesChange = false;
    std::vector<audit::Grant> grants; // the entries to add (or, for an undo, to remove)
    bool Changes() const { return accountChange || sidTypeChange || privilegesChange || !grants.empty(); }
};

enum class HardenStep {
    Done,
    OpenScm,
    OpenService,
    QueryConfig,
    Refused,      // the service, or an option, is one harden leaves alone (ERROR_INVALID_PARAMETER); nothing changed
    ReadSecurity, // the rights of a path could not be read (`path`); nothing changed
    QueryStatus,
    Record, // the undo record could not be written or read
    Account,
    SidType,
    Privileges,
    Grant, // a path's rights could not be changed (`path`)
    Stop,
    Start,
};

struct HardenResult {
    HardenStep step = HardenStep::Done;
    DWORD error = ERROR_SUCCESS;
    std::string refusal; // Refused: why, on one line
    std::string path;    // ReadSecurity, Grant: the object
    HardenPlan plan;
    // What the system did not keep, left out and not recorded:
    // "sid_type", "required_privileges", or a path whose entry did not stick.
    std::vector<std::string> notSupported;
    bool running = false;   // the service runs; what changed takes effect at its next start
    bool restarted = false; // it was restarted and is running
    bool undone = false;    // a step failed after others were done: they were undone
    bool Succeeded() const { return step == HardenStep::Done; }
};

// The plan for the service, changing nothing (--check).
HardenResult PlanHarden(const std::string& name, const HardenOptions& options);
// Carries the plan out: the undo record first, then the account, the SID
// type, the privileges and each path's entry; when a step fails, the ones
// done are undone in reverse order and the record is put back as it was. A
// running service is restarted with options.restart, and when it does not
// reach running everything is undone and it is started again as before.
HardenResult HardenService(const std::string& name, const HardenOptions& options);
// Puts back what the record says harden changed: the former account (when
// the service still runs as its virtual account), SID type and privileges,
// and removes exactly the entries harden added; then removes the record. With
// `check`, changes nothing and says what it would do. A service without a
// record is refused.
HardenResult UndoHarden(const std::string& name, bool check, bool restart, unsigned waitSeconds);

// The plan as lines ("account: LocalSystem -> NT SERVICE\Web"...), for the
// window's question and korvaldc; empty when nothing changes.
std::vector<std::string> HardenPlanLines(const HardenPlan& plan, bool undo = false);
// Why harden (or its undo) did not happen, on one line.
std::string HardenErrorText(const HardenResult& result, bool undo = false);

} // namespace commands
