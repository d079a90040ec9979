#pragma once
// korvaldc export and apply: services described by the services file, read
// from the machine or made so on it, through the same routines as install,
// uninstall and korvaldc set.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/audit/AuditRules.h"
#include "services/manifest/Manifest.h"

namespace manifest
{

// The entries of the services, in the order named; false with the error of
// the first that cannot be read (the code and its line).
bool ExportServices(const std::vector<std::string>& names, std::vector<Entry>* entries, Error* error);
// The names of every service that is not a driver, in the SCM's order.
bool AllServiceNames(std::vector<std::string>* names, Error* error);

struct ApplyOptions {
    bool check = false;        // change nothing; report what a run would do
    bool stop = false;         // stop a running service before removing it
    bool setPasswords = false; // write every named account's password again
    bool restart = false;      // restart a running service whose change it takes only at a start
    unsigned waitSeconds = 30; // how long a start or a stop is waited for
    // The value of an environment variable; false when it is not set.
    std::function<bool(const std::string& variable, std::string* value)> environment;
};

enum class Action { Created, Changed, Unchanged, Removed };
const char* ActionWord(Action action);

struct EntryResult {
    std::string name;
    Action action = Action::Unchanged;
    std::vector<std::string> fields; // file keys; for Changed, and those written of a failed entry
    // A running service took a change it uses only once started again.
    bool restartNeeded = false;
    // A hosted service created or changed: its paths others than
    // administrators may write (see audit::WritableHostedPaths).
    std::vector<audit::Row> writable;
};

struct ApplyResult {
    // Before anything was changed: the file asks what cannot be done (a
    // missing password, a path missing where a service is to be made...).
    bool refused = false;
    std::vector<EntryResult> done; // in the file's order, up to a failure
    // The entry that failed: its action and the keys written of it (none when none were).
    std::optional<EntryResult> failedEntry;
    Error failure; // the code and the line of a refusal or of the failed entry
};

// Checks every entry against the machine, then makes each so in the file's
// order; the first failure ends the run.
ApplyResult ApplyEntries(const std::vector<Entry>& entries, const ApplyOptions& options);

} // namespace manifest
