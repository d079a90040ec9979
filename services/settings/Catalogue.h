#pragma once
// The catalogue of a service's own settings: one row per setting, saying
// everything about it that is not the SCM's own call. korvaldc set and config,
// the services file (its parse and write, export and the plan of apply) and
// the properties window all loop over the rows, so that a new setting is a
// new row. The rows stand in the services file's order.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "services/scm/ServiceConfig.h"

namespace settings
{
using Json = nlohmann::ordered_json;

enum class Id {
    DisplayName,
    Description,
    Path,
    Type, // the service type without its interactive flag
    Interactive,
    Start, // the base start type and the delayed start
    ErrorControl,
    Group,
    Account,
    Password, // written with the account, never read
    Dependencies,
    Recovery,
    RecoveryFlag, // actions for stops with errors
    SidType,
    Privileges,
    Preshutdown,
    Triggers,
    Security, // the DACL as SDDL
};

struct RecoveryAction {
    DWORD type = 0; // SC_ACTION_NONE, _RESTART, _REBOOT, _RUN_COMMAND
    DWORD delayMs = 0;
};

// A key left out leaves the machine's value as it is.
struct Recovery {
    std::optional<std::vector<RecoveryAction>> actions;
    std::optional<DWORD> resetSeconds;
    std::optional<std::string> command;
    std::optional<std::string> rebootMessage;
    std::optional<bool> onNonCrashFailures;
};

// What a services file's entry asks of the service's own settings, each as
// its row reads it; a key left out leaves the setting as it is.
struct Wanted {
    std::optional<std::string> display;
    std::optional<std::string> description; // an empty text for null
    std::optional<std::string> path;
    std::optional<DWORD> type; // without the interactive bit
    std::optional<bool> interactive;
    std::optional<DWORD> start;
    bool delayed = false; // with `start`
    std::optional<DWORD> error;
    std::optional<std::string> group;
    std::optional<std::string> account;
    bool passwordEnvGiven = false;
    std::optional<std::string> passwordEnv; // given as null: none named
    std::optional<std::vector<std::string>> dependsOn;
    std::optional<Recovery> recovery;
    std::optional<DWORD> sidType;
    std::optional<std::vector<std::string>> requiredPrivileges;
    std::optional<DWORD> preshutdownMs;
    std::optional<std::vector<scm::ServiceTrigger>> triggers;
    std::optional<std::string> security; // the DACL's SDDL, as the system spells it
};

// A configuration as korvaldc config shows it: every text in UTF-8 (the ones
// a user names freely read through the wide query).
using Shown = scm::ServiceConfig;

// A row's refusal of a value of the services file: the problem, and the key
// it names when it is not the row's own (a key inside its object).
struct FileProblem {
    std::string key;
    std::string problem;
};

struct Row {
    Id id;
    const char* name; // as a message names it ("display name")
    // The SCM's items the setting is written with; the first is its own.
    std::vector<scm::ConfigPart> parts;
    // Whether `desired` changes the setting of `current`, as the write decides
    // it: an extended item the desired configuration does not hold is no change.
    bool (*differs)(const scm::ServiceConfig& current, const scm::ServiceConfig& desired);

    // korvaldc set: the word (none: set does not change it), whether it takes
    // exactly one value, and what the words make of the desired configuration:
    // "" or the refusal's text (ERROR_INVALID_PARAMETER).
    const char* setWord = nullptr;
    bool oneValue = true;
    std::string (*fromWords)(const std::vector<std::string>& values, const scm::ServiceConfig& current,
                             scm::ServiceConfig& desired) = nullptr;

    // korvaldc config: the key in --json and the label of the text line (none:
    // not shown), with the value of each.
    const char* jsonKey = nullptr;
    Json (*json)(const Shown& config) = nullptr;
    const char* label = nullptr;
    std::string (*text)(const Shown& config) = nullptr;

    // The services file: its key (several rows may share one object's key:
    // the plan names it once), how its value is read (a refusal thrown as a
    // FileProblem) and written, what export takes from the machine, and how
    // the wanted value goes into the desired configuration. A row without a
    // reader is carried by the first row of its key.
    const char* fileKey = nullptr;
    void (*fromFile)(const Json& value, Wanted& wanted) = nullptr;
    void (*toFile)(const Wanted& wanted, Json& entry) = nullptr;
    void (*exported)(const scm::ServiceConfig& config, bool hosted, Wanted& wanted) = nullptr;
    void (*intoDesired)(const Wanted& wanted, const scm::ServiceConfig& current, scm::ServiceConfig& desired,
                        bool (*fileExists)(const char* path)) = nullptr;
    // The code of the system's refusal of the wanted value: the read's own
    // (ERROR_INVALID_LEVEL) where the system keeps no such setting, so that a
    // file asking for it fails its entry before anything of it is written; 0:
    // none. None: a wanted value the system cannot hold stays as read.
    DWORD (*refusal)(const Wanted& wanted, const scm::ServiceConfig& current) = nullptr;
    // Put in after every other row: its value depends on theirs (the path's
    // quoting on the type).
    bool last = false;

    // The properties window shows it (the window keeps its own rule of what
    // the user changed); none: the window does not.
    const char* windowLabel = nullptr;

    // A running service takes a change of it only when it starts again: apply
    // says a restart is needed (or restarts it).
    bool takesEffectAtStart = false;
};

// Every row, in the services file's order.
const std::vector<Row>& Rows();
const Row* FindSetWord(const std::string& word);
const Row& RowOf(Id id);

// Every set word, "display, description, ...", as set's refusal lists them.
std::string SetWords();

// `current` with the wanted settings put in, row by row.
scm::ServiceConfig DesiredConfig(const Wanted& wanted, const scm::ServiceConfig& current,
                                 bool (*fileExists)(const char* path));
// The file keys in which `desired` differs from `current`, in the file's order.
std::vector<std::string> ChangedFileKeys(const scm::ServiceConfig& current, const scm::ServiceConfig& desired);
// Whether a change of the file key `fileKey` takes effect only at the service's next start.
bool TakesEffectAtStart(const std::string& fileKey);

// Whether the SCM needs a password to run a service as `account`
// (AccountTakesPassword): not for LocalSystem, LocalService, NetworkService, a
// virtual account (NT SERVICE\...) or a managed service account (its name ends in '$').
bool AccountNeedsPassword(const std::string& account);
// The account as the SCM keeps it (AccountNameForScm): the built-in ones by
// their own names, a bare name as a local account (".\name").
std::string AccountForScm(const std::string& account);

} // namespace settings
