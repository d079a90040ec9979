#pragma once
// A service's whole configuration as the SCM holds it: read in one go, and
// written back item by item, only what changed, with a report of what was
// written and what failed. Shared by the properties window and the command line.
#include <windows.h>

#include <string>
#include <vector>

#include "base/TextEncoding.h"
#include "services/scm/Secret.h"
#include "services/scm/ServiceTrigger.h"

namespace scm
{
// How an extended item stands after the read.
enum class ItemState {
    Read,         // the value is what the SCM holds
    NotSupported, // the system has no such item (it answered ERROR_INVALID_LEVEL)
    Failed,       // the query failed otherwise; `error` holds the code
};

template <class T> struct ConfigItem {
    ItemState state = ItemState::Failed;
    DWORD error = 0;
    T value{};
    bool Available() const { return state == ItemState::Read; }
};

struct RecoveryAction {
    SC_ACTION_TYPE type = SC_ACTION_NONE;
    DWORD delay = 0; // ms
    friend bool operator==(const RecoveryAction& a, const RecoveryAction& b)
    {
        return a.type == b.type && a.delay == b.delay;
    }
};

struct FailureActions {
    DWORD resetPeriod = 0; // seconds; INFINITE: the count is never reset
    std::string rebootMessage;
    std::string command;
    std::vector<RecoveryAction> actions;
    friend bool operator==(const FailureActions& a, const FailureActions& b)
    {
        return a.resetPeriod == b.resetPeriod && a.rebootMessage == b.rebootMessage && a.command == b.command &&
               a.actions == b.actions;
    }
    bool NeedsShutdownPrivilege() const;
};

struct ServiceConfig {
    // QueryServiceConfigA's record.
    DWORD serviceType = 0;
    DWORD startType = 0;
    DWORD errorControl = 0;
    std::string binaryPath;
    std::string loadOrderGroup;
    DWORD tagId = 0;
    std::vector<std::string> dependencies; // group names with a leading "+"
    std::string account;
    std::string displayName;
    // QueryServiceConfig2A's items.
    ConfigItem<std::string> description;
    ConfigItem<bool> delayedAutoStart;
    ConfigItem<FailureActions> failureActions;
    ConfigItem<bool> failureActionsOnNonCrashFailures;
    ConfigItem<DWORD> sidType; // SERVICE_SID_TYPE_NONE, _UNRESTRICTED, _RESTRICTED
    ConfigItem<std::vector<std::string>> requiredPrivileges;
    ConfigItem<DWORD> preshutdownTimeout; // ms
    // Read and written through the wide calls whatever the encoding: a string
    // data item is UTF-16 in either record.
    ConfigItem<std::vector<ServiceTrigger>> triggers;
    // The DACL as SDDL, as the system spells it. Read on a handle of its own
    // (ReadServiceSecurity) by the callers that show it; ReadServiceConfig
    // leaves it unread.
    ConfigItem<std::string> security;
};

// What viewing a service needs: its configuration and its state. Changing it
// asks for more (WriteAccess), and only when something is written, so that a
// user who may only look, or a service nobody may change, is still shown.
const DWORD kConfigReadAccess = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS;

// Whether the SCM's answer to a query says the system has no such item.
bool IsNotSupportedAnswer(DWORD error);
// Whether a refused write of an item means the system has no such item: the
// write answered ERROR_INVALID_LEVEL, or the item's read did (`readNotSupported`)
// and the write answered as a system without the item does (Wine's ANSI entry
// answers 87 to an item it does not know; ERROR_NOT_SUPPORTED; its service
// manager's interface, which has no form of the triggers' record,
// RPC_S_INVALID_TAG). Any other refusal,
// 87 for an item the system reads included, is a failure of the write.
bool IsNotSupportedWrite(DWORD writeError, bool readNotSupported);

// Reads the whole configuration of the service `name` opened as `service`.
// Returns ERROR_SUCCESS, or the code of the failed QueryServiceConfigA (then
// nothing is read); an extended item that cannot be read gets its state and
// code, and the rest is read all the same. With UTF-8 the name is taken and
// the texts are given in it, read through the wide calls.
DWORD ReadServiceConfig(SC_HANDLE service, const std::string& name, ServiceConfig* config,
                        base::TextEncoding encoding = base::TextEncoding::Ansi);

// The items a write makes one call each for, in the order they are written.
enum class ConfigPart {
    Base,
    Description,
    DelayedStart,
    FailureActions,
    FailureActionsFlag,
    SidType,
    Privileges,
    Preshutdown,
    Triggers,
    Security, // the DACL: SetServiceObjectSecurity, read back
};
// The item as a message names it ("the description"...).
const char* ConfigPartName(ConfigPart part);

struct WriteResult {
    std::vector<ConfigPart> written;
    // Items the system answered it has no such item for; the write went on.
    std::vector<ConfigPart> unsupported;
    DWORD unsupportedError = ERROR_SUCCESS;
    // The item whose call failed otherwise, which ended the write; no item after it was tried.
    bool failed = false;
    ConfigPart failedPart = ConfigPart::Base;
    DWORD error = ERROR_SUCCESS;

    bool Wrote(ConfigPart part) const;
};

// Whether the item differs between the two configurations.
bool PartChanged(ConfigPart part, const ServiceConfig& current, const ServiceConfig& desired);

// The items WriteServiceConfig writes, in its order: the base fields when one
// changed or a new password comes, then each changed extended item.
std::vector<ConfigPart> PartsToWrite(const ServiceConfig& current, const ServiceConfig& desired,
                                     const Secret* password);

// The rights a service handle needs for WriteServiceConfig to write
// `parts`: SERVICE_CHANGE_CONFIG for any item but the DACL, WRITE_DAC and
// READ_CONTROL for the DACL, and SERVICE_START as well when the recovery
// actions written restart the service (the SCM asks it of whoever sets such
// an action; a change of the command or the reboot message alone leaves the
// actions unwritten). 0 when there is nothing to write.
DWORD WriteAccess(const std::vector<ConfigPart>& parts, const ServiceConfig& current, const ServiceConfig& desired);

// Writes what differs between `current` (as read) and `desired`: one
// ChangeServiceConfigA for the base fields that changed (the others passed as
// "no change"), then one ChangeServiceConfig2A per changed extended item.
// `password` (may be null) goes with the base call when it is not empty; a
// change to a built-in account sends the empty password. The first failure
// that is not "not supported" (IsNotSupportedWrite) ends the write. Restart-the-computer actions are
// written with the shutdown privilege enabled for the call. The recovery's
// reboot message goes with them only when it differs from `current`'s, so
// that the SCM keeps its own where nobody changed it. The DACL is read back
// after its write: one that did not stick fails with ERROR_NOT_SUPPORTED.
// With UTF-8 the texts are written through the wide calls.
WriteResult WriteServiceConfig(SC_HANDLE service, const ServiceConfig& current, const ServiceConfig& desired,
                               const Secret* password, base::TextEncoding encoding = base::TextEncoding::Ansi);

// ChangeServiceConfig2A of the description (ChangeServiceConfig2W for UTF-8 text).
BOOL ChangeDescription(SC_HANDLE service, const std::string& description,
                       base::TextEncoding encoding = base::TextEncoding::Ansi);

// The services that depend on `name` (of load-order group `group`, empty for
// none) by name or through the group, from every service's DependOnService and
// DependOnGroup in one pass over the Services key, in registry order. Returns
// ERROR_SUCCESS or the code of the failed open or enumeration.
DWORD FindDependents(const std::string& name, const std::string& group, std::vector<std::string>* dependents);

} // namespace scm
