#include "services/manifest/ManifestPlan.h"

#include <algorithm>
#include <cctype>

#include "services/scm/ConfigRules.h"
#include "services/scm/ServicePath.h"

namespace manifest
{
namespace
{
const DWORD kInteractive = SERVICE_INTERACTIVE_PROCESS;

// One file key of the SCM's items and when two configurations differ in it.
struct FieldRow {
    const char* key;
    bool (*differs)(const ServiceConfig& current, const ServiceConfig& desired);
};

const FieldRow kFieldRows[] = {
    {"display", [](const ServiceConfig& a, const ServiceConfig& b) { return a.displayName != b.displayName; }},
    {"description",
     [](const ServiceConfig& a, const ServiceConfig& b) {
         return b.description.Available() && a.description.value != b.description.value;
     }},
    {"path", [](const ServiceConfig& a, const ServiceConfig& b) { return a.binaryPath != b.binaryPath; }},
    {"type", [](const ServiceConfig& a,
                const ServiceConfig& b) { return (a.serviceType & ~kInteractive) != (b.serviceType & ~kInteractive); }},
    {"interactive",
     [](const ServiceConfig& a, const ServiceConfig& b) {
         return (a.serviceType & kInteractive) != (b.serviceType & kInteractive);
     }},
    {"start",
     [](const ServiceConfig& a, const ServiceConfig& b) {
         return a.startType != b.startType ||
                (b.delayedAutoStart.Available() && a.delayedAutoStart.value != b.delayedAutoStart.value);
     }},
    {"error", [](const ServiceConfig& a, const ServiceConfig& b) { return a.errorControl != b.errorControl; }},
    {"group", [](const ServiceConfig& a, const ServiceConfig& b) { return a.loadOrderGroup != b.loadOrderGroup; }},
    {"account", [](const ServiceConfig& a, const ServiceConfig& b) { return a.account != b.account; }},
    {"depends_on", [](const ServiceConfig& a, const ServiceConfig& b) { return a.dependencies != b.dependencies; }},
    {"recovery",
     [](const ServiceConfig& a, const ServiceConfig& b) {
         return (b.failureActions.Available() && !(a.failureActions.value == b.failureActions.value)) ||
                (b.failureActionsOnNonCrashFailures.Available() &&
                 a.failureActionsOnNonCrashFailures.value != b.failureActionsOnNonCrashFailures.value);
     }},
};

bool SameValue(const HostedValue& a, const HostedValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case HostedValue::Kind::Remove: return true;
    case HostedValue::Kind::Text: return a.text == b.text;
    case HostedValue::Kind::Number: return a.number == b.number;
    case HostedValue::Kind::List: return a.list == b.list;
    case HostedValue::Kind::Subkey: break;
    }
    // Each subkey value the file names, as the key holds it; the others stay.
    for (const auto& wanted : a.subkey) {
        const auto held = std::find_if(b.subkey.begin(), b.subkey.end(), [&](const auto& value) {
            return lstrcmpiA(value.first.c_str(), wanted.first.c_str()) == 0;
        });
        const bool present = held != b.subkey.end() && held->second;
        if (wanted.second ? !present || *held->second != *wanted.second : present)
            return false;
    }
    return true;
}

const HostedValue* FindStored(const std::vector<HostedValue>& stored, const std::string& name)
{
    for (const HostedValue& value : stored)
        if (lstrcmpiA(value.name.c_str(), name.c_str()) == 0)
            return &value;
    return nullptr;
}
} // namespace

bool AccountNeedsPassword(const std::string& account)
{
    return AccountTakesPassword(account);
}

std::string AccountForScm(const std::string& account)
{
    return AccountNameForScm(AccountKindOf(account), account);
}

ServiceConfig DesiredConfig(const Entry& entry, const ServiceConfig& current, bool (*fileExists)(const char* path))
{
    ServiceConfig desired = current;
    if (entry.display)
        desired.displayName = *entry.display;
    if (entry.description) {
        desired.description.state = ItemState::Read;
        desired.description.value = *entry.description;
    }
    if (entry.type)
        desired.serviceType = *entry.type | (current.serviceType & kInteractive);
    if (entry.interactive)
        desired.serviceType =
            *entry.interactive ? (desired.serviceType | kInteractive) : (desired.serviceType & ~kInteractive);
    // Quoted as korvaldc set and install quote it, so that a second run
    // compares the path the SCM was given.
    if (entry.path)
        desired.binaryPath = ServicePathForScm(entry.path->c_str(), desired.serviceType, fileExists).str();
    if (entry.start) {
        desired.startType = *entry.start;
        if (current.delayedAutoStart.Available())
            desired.delayedAutoStart.value = entry.delayed;
    }
    if (entry.error)
        desired.errorControl = *entry.error;
    if (entry.group)
        desired.loadOrderGroup = *entry.group;
    if (entry.account)
        desired.account = AccountForScm(*entry.account);
    if (entry.dependsOn)
        desired.dependencies = *entry.dependsOn;
    if (entry.recovery) {
        const Recovery& recovery = *entry.recovery;
        if (current.failureActions.Available()) {
            FailureActions& actions = desired.failureActions.value;
            if (recovery.actions) {
                actions.actions.clear();
                for (const RecoveryAction& action : *recovery.actions)
                    actions.actions.push_back({static_cast<SC_ACTION_TYPE>(action.type), action.delayMs});
            }
            if (recovery.resetSeconds)
                actions.resetPeriod = *recovery.resetSeconds;
            if (recovery.command)
                actions.command = *recovery.command;
            if (recovery.rebootMessage)
                actions.rebootMessage = *recovery.rebootMessage;
            // The SCM keeps no reset period without actions: writing none clears it.
            if (actions.actions.empty())
                actions.resetPeriod = 0;
        }
        if (recovery.onNonCrashFailures && current.failureActionsOnNonCrashFailures.Available())
            desired.failureActionsOnNonCrashFailures.value = *recovery.onNonCrashFailures;
    }
    return desired;
}

std::vector<std::string> ChangedFields(const ServiceConfig& current, const ServiceConfig& desired)
{
    std::vector<std::string> fields;
    for (const FieldRow& row : kFieldRows)
        if (row.differs(current, desired))
            fields.push_back(row.key);
    return fields;
}

std::vector<std::string> ChangedHostedValues(const std::vector<HostedValue>& wanted,
                                             const std::vector<HostedValue>& stored)
{
    std::vector<std::string> fields;
    for (const HostedValue& value : wanted) {
        const HostedValue* held = FindStored(stored, value.name);
        const bool same = held ? SameValue(value, *held) : value.kind == HostedValue::Kind::Remove;
        if (!same)
            fields.push_back("hosted." + value.name);
    }
    return fields;
}

Entry EntryOf(const std::string& name, const ServiceConfig& config, bool hosted,
              const std::vector<HostedValue>& hostedValues)
{
    Entry entry;
    entry.name = name;
    entry.display = config.displayName;
    if (config.description.Available())
        entry.description = config.description.value;
    if (!hosted)
        entry.path = config.binaryPath;
    entry.type = config.serviceType & ~kInteractive;
    entry.interactive = (config.serviceType & kInteractive) != 0;
    entry.start = config.startType;
    entry.delayed =
        config.startType == SERVICE_AUTO_START && config.delayedAutoStart.Available() && config.delayedAutoStart.value;
    entry.error = config.errorControl;
    entry.group = config.loadOrderGroup;
    entry.account = config.account.empty() ? std::string(kLocalSystemAccount) : config.account;
    if (AccountNeedsPassword(*entry.account))
        entry.passwordEnvGiven = true;
    entry.dependsOn = config.dependencies;
    if (config.failureActions.Available() || config.failureActionsOnNonCrashFailures.Available()) {
        Recovery recovery;
        if (config.failureActions.Available()) {
            const FailureActions& actions = config.failureActions.value;
            recovery.actions.emplace();
            for (const ::RecoveryAction& action : actions.actions)
                recovery.actions->push_back({static_cast<DWORD>(action.type), action.delay});
            recovery.resetSeconds = actions.resetPeriod;
            recovery.command = actions.command;
            recovery.rebootMessage = actions.rebootMessage;
        }
        if (config.failureActionsOnNonCrashFailures.Available())
            recovery.onNonCrashFailures = config.failureActionsOnNonCrashFailures.value;
        entry.recovery = recovery;
    }
    if (hosted)
        entry.hosted = hostedValues;
    return entry;
}

} // namespace manifest
