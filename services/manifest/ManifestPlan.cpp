#include "services/manifest/ManifestPlan.h"

#include <algorithm>
#include <cctype>

#include "services/hosting/HostedSettings.h"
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

bool IsString(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// What the machine holds under a name as a value, and as a subkey; null for none.
const HostedValue* AsValue(const HostedValue* held)
{
    if (!held || held->kind != HostedValue::Kind::Subkey)
        return held;
    return held->sameName.empty() ? nullptr : &held->sameName.front();
}

const HostedValue* AsSubkey(const HostedValue* held)
{
    return held && held->kind == HostedValue::Kind::Subkey ? held : nullptr;
}

const HostedValue* FindStored(const std::vector<HostedValue>& stored, const std::string& name)
{
    for (const HostedValue& value : stored)
        if (lstrcmpiA(value.name.c_str(), name.c_str()) == 0)
            return &value;
    return nullptr;
}

// The bytes of a value that is no string, as the registry holds them.
std::string BytesOf(const HostedValue& value)
{
    if (value.kind == HostedValue::Kind::Number)
        return std::string(reinterpret_cast<const char*>(&value.number), sizeof(value.number));
    return value.data;
}

bool SameAs(const HostedValue& wanted, const HostedValue* held);

bool SameSubkey(const HostedValue& wanted, const HostedValue* held)
{
    const HostedValue* subkey = AsSubkey(held);
    if (!subkey)
        return false;
    // Each value the file names, as the key holds it; the others stay.
    for (const HostedValue& value : wanted.subkey)
        if (!SameAs(value, FindStored(subkey->subkey, value.name)))
            return false;
    return wanted.sameName.empty() || SameAs(wanted.sameName.front(), held);
}

// Whether what the machine holds under the wanted value's name is as wanted.
bool SameAs(const HostedValue& wanted, const HostedValue* held)
{
    if (wanted.kind == HostedValue::Kind::Remove)
        return !held;
    if (wanted.kind == HostedValue::Kind::Subkey)
        return SameSubkey(wanted, held);
    const HostedValue* value = AsValue(held);
    if (!value)
        return false;
    switch (wanted.kind) {
    case HostedValue::Kind::Text: return value->kind == HostedValue::Kind::Text && value->text == wanted.text;
    case HostedValue::Kind::Number: return value->kind == HostedValue::Kind::Number && value->number == wanted.number;
    case HostedValue::Kind::List: return value->kind == HostedValue::Kind::List && value->list == wanted.list;
    case HostedValue::Kind::Typed:
        if (IsString(wanted.type))
            return value->kind == HostedValue::Kind::Text && value->type == wanted.type && value->text == wanted.text;
        return value->kind != HostedValue::Kind::Text && value->kind != HostedValue::Kind::List &&
               value->type == wanted.type && BytesOf(*value) == wanted.data;
    default: return false;
    }
}

// Values as the file writes them: a text whose type a plain text would not
// be written with keeps its type in the typed form.
std::vector<HostedValue> FileForms(std::vector<HostedValue> values, bool inSubkey)
{
    for (HostedValue& value : values) {
        if (value.kind == HostedValue::Kind::Text && value.type != PlainTextType(value.name, inSubkey, REG_NONE))
            value.kind = HostedValue::Kind::Typed;
        value.subkey = FileForms(value.subkey, true);
        value.sameName = FileForms(value.sameName, inSubkey);
    }
    return values;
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
    for (const HostedValue& value : wanted)
        if (!SameAs(value, FindStored(stored, value.name)))
            fields.push_back("hosted." + value.name);
    return fields;
}

DWORD PlainTextType(const std::string& name, bool inSubkey, DWORD held)
{
    if (IsString(held))
        return held;
    if (inSubkey)
        return REG_SZ;
    const hosted::Value* row = hosted::FindValue(name);
    return row && row->type == REG_SZ ? REG_SZ : REG_EXPAND_SZ;
}

Entry EntryOf(const std::string& name, const ServiceConfig& config, bool byKorvaldsHost,
              const std::optional<std::vector<HostedValue>>& hostedValues)
{
    Entry entry;
    entry.name = name;
    entry.display = config.displayName;
    if (config.description.Available())
        entry.description = config.description.value;
    if (!byKorvaldsHost)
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
    if (hostedValues)
        entry.hosted = FileForms(*hostedValues, false);
    return entry;
}

} // namespace manifest
