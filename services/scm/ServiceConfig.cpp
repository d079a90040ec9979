#include "services/scm/ServiceConfig.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "base/Utf8.h"
#include "platform/Registry.h"
#include "platform/Scm.h"
#include "platform/ServiceTriggerInfo.h"
#include "services/scm/ConfigRules.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceSecurity.h"
#include "services/scm/ShutdownPrivilege.h"

namespace scm
{
namespace
{
const DWORD kNameBufferSize = 256;
// A dependency value longer than this is no list of names.
const DWORD kMaxDependencyValueSize = 64 * 1024;
// Room for the dependency values of a usual service; a longer one grows it.
const size_t kDependencyBufferSize = 4096;

std::string Text(const char* text)
{
    return text ? text : "";
}

std::string Text(const wchar_t* text)
{
    return text ? base::WideToUtf8(text) : "";
}

// The SCM's records and calls of one encoding: the narrow ones, whose text is
// taken as it is, or the wide ones, whose text is taken as UTF-8.
struct AnsiCalls {
    using Config = QUERY_SERVICE_CONFIGA;
    using Description = SERVICE_DESCRIPTIONA;
    using Failure = SERVICE_FAILURE_ACTIONSA;
    using Privileges = SERVICE_REQUIRED_PRIVILEGES_INFOA;
    static DWORD Query(SC_HANDLE service, ScmRecord* record) { return QueryConfig(service, record); }
    static DWORD Query2(SC_HANDLE service, DWORD level, ScmRecord* record)
    {
        return QueryConfig2(service, level, record);
    }
    static std::vector<std::string> List(const char* list, const char* end)
    {
        return SplitMultiString(list, static_cast<size_t>(end - list));
    }
};

struct WideCalls {
    using Config = QUERY_SERVICE_CONFIGW;
    using Description = SERVICE_DESCRIPTIONW;
    using Failure = SERVICE_FAILURE_ACTIONSW;
    using Privileges = SERVICE_REQUIRED_PRIVILEGES_INFOW;
    static DWORD Query(SC_HANDLE service, ScmRecord* record) { return QueryConfigW(service, record); }
    static DWORD Query2(SC_HANDLE service, DWORD level, ScmRecord* record)
    {
        return QueryConfig2W(service, level, record);
    }
    static std::vector<std::string> List(const wchar_t* list, const char* end)
    {
        const wchar_t* last = reinterpret_cast<const wchar_t*>(end);
        const std::string utf8 = base::WideToUtf8(std::wstring(list, static_cast<size_t>(last - list)));
        return SplitMultiString(utf8.data(), utf8.size());
    }
};

// One QueryServiceConfig2 item into `item`, `take` reading the record.
template <class Calls, class T, class Take>
void ReadItem(SC_HANDLE service, DWORD level, ConfigItem<T>& item, Take take)
{
    ScmRecord record;
    const DWORD error = Calls::Query2(service, level, &record);
    item = ConfigItem<T>();
    if (error != ERROR_SUCCESS) {
        item.state = IsNotSupportedAnswer(error) ? ItemState::NotSupported : ItemState::Failed;
        item.error = error;
        return;
    }
    item.state = ItemState::Read;
    take(record, item.value);
}
} // namespace

bool FailureActions::NeedsShutdownPrivilege() const
{
    return std::any_of(actions.begin(), actions.end(),
                       [](const RecoveryAction& action) { return action.type == SC_ACTION_REBOOT; });
}

bool IsNotSupportedAnswer(DWORD error)
{
    return error == ERROR_INVALID_LEVEL;
}

bool IsNotSupportedWrite(DWORD writeError, bool readNotSupported)
{
    if (IsNotSupportedAnswer(writeError))
        return true;
    return readNotSupported && (writeError == ERROR_INVALID_PARAMETER || writeError == ERROR_NOT_SUPPORTED ||
                                writeError == RPC_S_INVALID_TAG);
}

namespace
{
std::vector<std::string> ReadList(HKEY key, const char* value, std::vector<BYTE>& buffer);
std::vector<std::string> ReadList(HKEY key, const wchar_t* value, std::vector<BYTE>& buffer);

LONG OpenServiceKey(const std::string& name, const char*, platform::RegKey* key)
{
    return platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, KEY_QUERY_VALUE, key->put());
}

LONG OpenServiceKey(const std::string& name, const wchar_t*, platform::RegKey* key)
{
    return platform::RegOpenKeyExW(HKEY_LOCAL_MACHINE, base::Utf8ToWide(ServiceKeyPath(name)).c_str(), 0,
                                   KEY_QUERY_VALUE, key->put());
}

// The dependencies as the SCM keeps them in the service's key: the services,
// then the groups with their "+".
template <class Char>
std::vector<std::string> RegistryDependencies(const std::string& name, const Char* dependOnService,
                                              const Char* dependOnGroup)
{
    std::vector<std::string> entries;
    platform::RegKey key;
    if (OpenServiceKey(name, dependOnService, &key) != ERROR_SUCCESS)
        return entries;
    std::vector<BYTE> buffer(kDependencyBufferSize);
    entries = ReadList(key.get(), dependOnService, buffer);
    for (const std::string& group : ReadList(key.get(), dependOnGroup, buffer))
        entries.push_back(SC_GROUP_IDENTIFIERA + group);
    return entries;
}

std::vector<std::string> RegistryDependencies(const std::string& name, AnsiCalls)
{
    return RegistryDependencies(name, "DependOnService", "DependOnGroup");
}

std::vector<std::string> RegistryDependencies(const std::string& name, WideCalls)
{
    return RegistryDependencies(name, L"DependOnService", L"DependOnGroup");
}

// The triggers of the record, each data item's bytes as they lie in it.
void TriggersOf(const ScmRecord& data, std::vector<ServiceTrigger>& triggers)
{
    const auto& info = data.As<SERVICE_TRIGGER_INFO>();
    for (DWORD i = 0; info.pTriggers && i < info.cTriggers; ++i) {
        const SERVICE_TRIGGER& record = info.pTriggers[i];
        ServiceTrigger trigger;
        trigger.type = record.dwTriggerType;
        trigger.action = record.dwAction;
        if (record.pTriggerSubtype) {
            const auto* guid = reinterpret_cast<const BYTE*>(record.pTriggerSubtype);
            trigger.subtype.assign(guid, guid + sizeof(GUID));
        }
        for (DWORD j = 0; record.pDataItems && j < record.cDataItems; ++j) {
            const SERVICE_TRIGGER_SPECIFIC_DATA_ITEM& item = record.pDataItems[j];
            TriggerData value;
            value.type = item.dwDataType;
            if (item.pData)
                value.bytes.assign(item.pData, item.pData + item.cbData);
            trigger.data.push_back(std::move(value));
        }
        triggers.push_back(std::move(trigger));
    }
}

template <class Calls> DWORD ReadConfig(SC_HANDLE service, const std::string& name, ServiceConfig* config)
{
    ScmRecord queried;
    const DWORD error = Calls::Query(service, &queried);
    if (error != ERROR_SUCCESS)
        return error;

    const auto* record = &queried.As<typename Calls::Config>();
    ServiceConfig result;
    result.serviceType = record->dwServiceType;
    result.startType = record->dwStartType;
    result.errorControl = record->dwErrorControl;
    result.binaryPath = Text(record->lpBinaryPathName);
    result.loadOrderGroup = Text(record->lpLoadOrderGroup);
    result.tagId = record->dwTagId;
    if (record->lpDependencies) {
        result.dependencies = Calls::List(record->lpDependencies, queried.End());
    }
    // Wine's QueryServiceConfig reports no dependencies at all; its registry has them.
    if (result.dependencies.empty())
        result.dependencies = RegistryDependencies(name, Calls());
    result.account = Text(record->lpServiceStartName);
    result.displayName = Text(record->lpDisplayName);

    ReadItem<Calls>(service, SERVICE_CONFIG_DESCRIPTION, result.description,
                    [](const ScmRecord& data, std::string& value) {
                        value = Text(data.As<typename Calls::Description>().lpDescription);
                    });
    ReadItem<Calls>(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, result.delayedAutoStart,
                    [](const ScmRecord& data, bool& value) {
                        value = data.As<SERVICE_DELAYED_AUTO_START_INFO>().fDelayedAutostart != FALSE;
                    });
    ReadItem<Calls>(service, SERVICE_CONFIG_FAILURE_ACTIONS, result.failureActions,
                    [](const ScmRecord& data, FailureActions& value) {
                        const auto* record = &data.As<typename Calls::Failure>();
                        value.resetPeriod = record->dwResetPeriod;
                        value.rebootMessage = Text(record->lpRebootMsg);
                        value.command = Text(record->lpCommand);
                        for (DWORD i = 0; record->lpsaActions && i < record->cActions; ++i)
                            value.actions.push_back({record->lpsaActions[i].Type, record->lpsaActions[i].Delay});
                    });
    ReadItem<Calls>(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, result.failureActionsOnNonCrashFailures,
                    [](const ScmRecord& data, bool& value) {
                        value = data.As<SERVICE_FAILURE_ACTIONS_FLAG>().fFailureActionsOnNonCrashFailures != FALSE;
                    });
    ReadItem<Calls>(service, SERVICE_CONFIG_SERVICE_SID_INFO, result.sidType,
                    [](const ScmRecord& data, DWORD& value) { value = data.As<SERVICE_SID_INFO>().dwServiceSidType; });
    ReadItem<Calls>(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, result.requiredPrivileges,
                    [](const ScmRecord& data, std::vector<std::string>& value) {
                        const auto* list = data.As<typename Calls::Privileges>().pmszRequiredPrivileges;
                        if (list)
                            value = Calls::List(list, data.End());
                    });
    ReadItem<Calls>(
        service, SERVICE_CONFIG_PRESHUTDOWN_INFO, result.preshutdownTimeout,
        [](const ScmRecord& data, DWORD& value) { value = data.As<SERVICE_PRESHUTDOWN_INFO>().dwPreshutdownTimeout; });
    ReadItem<WideCalls>(service, SERVICE_CONFIG_TRIGGER_INFO, result.triggers, TriggersOf);
    *config = std::move(result);
    return ERROR_SUCCESS;
}
} // namespace

DWORD ReadServiceConfig(SC_HANDLE service, const std::string& name, ServiceConfig* config, base::TextEncoding encoding)
{
    if (encoding == base::TextEncoding::Utf8)
        return ReadConfig<WideCalls>(service, name, config);
    return ReadConfig<AnsiCalls>(service, name, config);
}

const char* ConfigPartName(ConfigPart part)
{
    switch (part) {
    case ConfigPart::Base: return "the service's configuration";
    case ConfigPart::Description: return "the description";
    case ConfigPart::DelayedStart: return "the delayed start";
    case ConfigPart::FailureActions: return "the recovery actions";
    case ConfigPart::FailureActionsFlag: return "the actions for stops with errors";
    case ConfigPart::SidType: return "the SID type";
    case ConfigPart::Privileges: return "the required privileges";
    case ConfigPart::Preshutdown: return "the preshutdown time";
    case ConfigPart::Triggers: return "the triggers";
    case ConfigPart::Security: return "the security descriptor";
    }
    return "";
}

bool WriteResult::Wrote(ConfigPart part) const
{
    return std::find(written.begin(), written.end(), part) != written.end();
}

bool PartChanged(ConfigPart part, const ServiceConfig& current, const ServiceConfig& desired)
{
    switch (part) {
    case ConfigPart::Base:
        return current.serviceType != desired.serviceType || current.startType != desired.startType ||
               current.errorControl != desired.errorControl || current.binaryPath != desired.binaryPath ||
               current.loadOrderGroup != desired.loadOrderGroup || current.dependencies != desired.dependencies ||
               current.account != desired.account || current.displayName != desired.displayName;
    case ConfigPart::Description:
        return desired.description.Available() && current.description.value != desired.description.value;
    case ConfigPart::DelayedStart:
        return desired.delayedAutoStart.Available() && current.delayedAutoStart.value != desired.delayedAutoStart.value;
    case ConfigPart::FailureActions:
        return desired.failureActions.Available() && !(current.failureActions.value == desired.failureActions.value);
    case ConfigPart::FailureActionsFlag:
        return desired.failureActionsOnNonCrashFailures.Available() &&
               current.failureActionsOnNonCrashFailures.value != desired.failureActionsOnNonCrashFailures.value;
    case ConfigPart::SidType: return desired.sidType.Available() && current.sidType.value != desired.sidType.value;
    case ConfigPart::Privileges:
        return desired.requiredPrivileges.Available() &&
               current.requiredPrivileges.value != desired.requiredPrivileges.value;
    case ConfigPart::Preshutdown:
        return desired.preshutdownTimeout.Available() &&
               current.preshutdownTimeout.value != desired.preshutdownTimeout.value;
    case ConfigPart::Triggers:
        return desired.triggers.Available() && !(current.triggers.value == desired.triggers.value);
    case ConfigPart::Security: return desired.security.Available() && current.security.value != desired.security.value;
    }
    return false;
}

namespace
{
// A text argument of a wide call: the UTF-8 text as UTF-16, or null for none.
class WideArgument
{
  public:
    explicit WideArgument(const char* text) : m_present(text != nullptr)
    {
        if (text)
            m_text = base::Utf8ToWide(text);
    }
    // A double-NUL list, every NUL kept.
    explicit WideArgument(const std::string* list) : m_present(list != nullptr)
    {
        if (list)
            m_text = base::Utf8ToWide(*list);
    }
    const wchar_t* get() const { return m_present ? m_text.c_str() : nullptr; }

  private:
    bool m_present;
    std::wstring m_text;
};

// The base fields that changed; the others go as "no change".
BOOL ChangeBase(SC_HANDLE service, const ServiceConfig& current, const ServiceConfig& desired, const Secret* password,
                base::TextEncoding encoding)
{
    auto number = [](DWORD was, DWORD wanted) { return was == wanted ? SERVICE_NO_CHANGE : wanted; };
    auto text = [](const std::string& was, const std::string& wanted) {
        return was == wanted ? nullptr : wanted.c_str();
    };
    std::optional<std::string> dependencyList;
    if (current.dependencies != desired.dependencies)
        dependencyList = JoinMultiString(desired.dependencies);
    const bool accountChanged = current.account != desired.account;
    // An account the system logs on itself takes no password: an empty one
    // goes with it, and one typed is not sent.
    const wchar_t* secret = nullptr;
    if (!AccountTakesPassword(desired.account))
        secret = accountChanged ? L"" : nullptr;
    else if (password && !password->IsEmpty())
        secret = password->get();
    // The SCM takes a password only with its account.
    const char* account = accountChanged || secret ? desired.account.c_str() : nullptr;
    if (encoding == base::TextEncoding::Utf8) {
        const WideArgument path(text(current.binaryPath, desired.binaryPath)),
            group(text(current.loadOrderGroup, desired.loadOrderGroup)),
            dependencies(dependencyList ? &*dependencyList : nullptr), name(account),
            display(text(current.displayName, desired.displayName));
        return platform::ChangeServiceConfigW(
            service, number(current.serviceType, desired.serviceType), number(current.startType, desired.startType),
            number(current.errorControl, desired.errorControl), path.get(), group.get(), nullptr, dependencies.get(),
            name.get(), secret, display.get());
    }
    return platform::ChangeServiceConfigA(
        service, number(current.serviceType, desired.serviceType), number(current.startType, desired.startType),
        number(current.errorControl, desired.errorControl), text(current.binaryPath, desired.binaryPath),
        text(current.loadOrderGroup, desired.loadOrderGroup), nullptr,
        dependencyList ? dependencyList->c_str() : nullptr, account, secret,
        text(current.displayName, desired.displayName));
}

// The item through ChangeServiceConfig2A, or for UTF-8 text through
// ChangeServiceConfig2W with the record's texts as UTF-16.
BOOL ChangeItem(SC_HANDLE service, DWORD level, SERVICE_DESCRIPTIONA& info, base::TextEncoding encoding)
{
    if (encoding == base::TextEncoding::Ansi)
        return platform::ChangeServiceConfig2A(service, level, &info);
    std::wstring description = base::Utf8ToWide(info.lpDescription);
    SERVICE_DESCRIPTIONW wide{&description[0]};
    return platform::ChangeServiceConfig2W(service, level, &wide);
}

BOOL ChangeItem(SC_HANDLE service, DWORD level, SERVICE_FAILURE_ACTIONSA& info, base::TextEncoding encoding)
{
    if (encoding == base::TextEncoding::Ansi)
        return platform::ChangeServiceConfig2A(service, level, &info);
    const WideArgument rebootMessage(info.lpRebootMsg), command(info.lpCommand);
    SERVICE_FAILURE_ACTIONSW wide{info.dwResetPeriod, const_cast<wchar_t*>(rebootMessage.get()),
                                  const_cast<wchar_t*>(command.get()), info.cActions, info.lpsaActions};
    return platform::ChangeServiceConfig2W(service, level, &wide);
}

// Whether a write of `wanted` over `current` carries the actions: the reset
// period goes only with them.
bool ListWritten(const FailureActions& current, const FailureActions& wanted)
{
    return !(wanted.actions == current.actions) || wanted.resetPeriod != current.resetPeriod;
}

BOOL ChangeFailureActions(SC_HANDLE service, const FailureActions& current, const FailureActions& wanted,
                          base::TextEncoding encoding)
{
    std::vector<SC_ACTION> actions;
    for (const RecoveryAction& action : wanted.actions)
        actions.push_back({action.type, action.delay});
    SC_ACTION none{SC_ACTION_NONE, 0};
    // Each part only when it changes (an empty text clears a text), the others
    // null, so that whatever changed since `current` was read stays as it is.
    std::string command = wanted.command;
    std::string rebootMessage = wanted.rebootMessage;
    SERVICE_FAILURE_ACTIONSA info{};
    info.lpRebootMsg = wanted.rebootMessage == current.rebootMessage ? nullptr : &rebootMessage[0];
    info.lpCommand = wanted.command == current.command ? nullptr : &command[0];
    // The reset period goes with the list (a null list leaves both as they
    // are); no actions at all is a list of none, not a null one.
    if (ListWritten(current, wanted)) {
        info.dwResetPeriod = wanted.resetPeriod;
        info.cActions = static_cast<DWORD>(actions.size());
        info.lpsaActions = actions.empty() ? &none : actions.data();
    }
    if (!wanted.NeedsShutdownPrivilege())
        return ChangeItem(service, SERVICE_CONFIG_FAILURE_ACTIONS, info, encoding);
    const ShutdownPrivilege privilege;
    return ChangeItem(service, SERVICE_CONFIG_FAILURE_ACTIONS, info, encoding);
}

// The whole list at once, replacing the service's own; none at all (a count
// of 0) removes every trigger.
BOOL ChangeTriggers(SC_HANDLE service, const std::vector<ServiceTrigger>& triggers)
{
    std::vector<GUID> subtypes(triggers.size());
    std::vector<std::vector<SERVICE_TRIGGER_SPECIFIC_DATA_ITEM>> items(triggers.size());
    std::vector<SERVICE_TRIGGER> records(triggers.size());
    for (size_t i = 0; i < triggers.size(); ++i) {
        const ServiceTrigger& trigger = triggers[i];
        records[i].dwTriggerType = trigger.type;
        records[i].dwAction = trigger.action;
        if (trigger.subtype.size() == sizeof(GUID)) {
            memcpy(&subtypes[i], trigger.subtype.data(), sizeof(GUID));
            records[i].pTriggerSubtype = &subtypes[i];
        }
        for (const TriggerData& data : trigger.data)
            items[i].push_back({data.type, static_cast<DWORD>(data.bytes.size()),
                                data.bytes.empty() ? nullptr : const_cast<BYTE*>(data.bytes.data())});
        records[i].cDataItems = static_cast<DWORD>(items[i].size());
        records[i].pDataItems = items[i].empty() ? nullptr : items[i].data();
    }
    SERVICE_TRIGGER_INFO info{};
    info.cTriggers = static_cast<DWORD>(records.size());
    info.pTriggers = records.empty() ? nullptr : records.data();
    return platform::ChangeServiceConfig2W(service, SERVICE_CONFIG_TRIGGER_INFO, &info);
}

// Whether the read of the extended item answered that the system has none.
bool ReadNotSupported(ConfigPart part, const ServiceConfig& current)
{
    switch (part) {
    case ConfigPart::Description: return current.description.state == ItemState::NotSupported;
    case ConfigPart::DelayedStart: return current.delayedAutoStart.state == ItemState::NotSupported;
    case ConfigPart::FailureActions: return current.failureActions.state == ItemState::NotSupported;
    case ConfigPart::FailureActionsFlag:
        return current.failureActionsOnNonCrashFailures.state == ItemState::NotSupported;
    case ConfigPart::SidType: return current.sidType.state == ItemState::NotSupported;
    case ConfigPart::Privileges: return current.requiredPrivileges.state == ItemState::NotSupported;
    case ConfigPart::Preshutdown: return current.preshutdownTimeout.state == ItemState::NotSupported;
    case ConfigPart::Triggers: return current.triggers.state == ItemState::NotSupported;
    case ConfigPart::Security: return current.security.state == ItemState::NotSupported;
    case ConfigPart::Base: break;
    }
    return false;
}

BOOL ChangeExtended(SC_HANDLE service, ConfigPart part, const ServiceConfig& current, const ServiceConfig& desired,
                    base::TextEncoding encoding)
{
    switch (part) {
    case ConfigPart::Description: return ChangeDescription(service, desired.description.value, encoding);
    case ConfigPart::DelayedStart: {
        SERVICE_DELAYED_AUTO_START_INFO info{desired.delayedAutoStart.value ? TRUE : FALSE};
        return platform::ChangeServiceConfig2A(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &info);
    }
    case ConfigPart::FailureActions:
        return ChangeFailureActions(service, current.failureActions.value, desired.failureActions.value, encoding);
    case ConfigPart::FailureActionsFlag: {
        SERVICE_FAILURE_ACTIONS_FLAG info{desired.failureActionsOnNonCrashFailures.value ? TRUE : FALSE};
        return platform::ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &info);
    }
    case ConfigPart::SidType: {
        SERVICE_SID_INFO info{desired.sidType.value};
        return platform::ChangeServiceConfig2A(service, SERVICE_CONFIG_SERVICE_SID_INFO, &info);
    }
    case ConfigPart::Privileges: {
        // Privilege names are ASCII; none at all is the empty list ("\0\0"), which removes them.
        std::string list = JoinMultiString(desired.requiredPrivileges.value);
        SERVICE_REQUIRED_PRIVILEGES_INFOA info{&list[0]};
        return platform::ChangeServiceConfig2A(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, &info);
    }
    case ConfigPart::Preshutdown: {
        SERVICE_PRESHUTDOWN_INFO info{desired.preshutdownTimeout.value};
        return platform::ChangeServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, &info);
    }
    case ConfigPart::Triggers: return ChangeTriggers(service, desired.triggers.value);
    case ConfigPart::Security: return ChangeServiceSecurity(service, desired.security.value);
    case ConfigPart::Base: break;
    }
    return FALSE;
}
} // namespace

BOOL ChangeDescription(SC_HANDLE service, const std::string& description, base::TextEncoding encoding)
{
    std::string text = description;
    SERVICE_DESCRIPTIONA info{&text[0]};
    return ChangeItem(service, SERVICE_CONFIG_DESCRIPTION, info, encoding);
}

std::vector<ConfigPart> PartsToWrite(const ServiceConfig& current, const ServiceConfig& desired, const Secret* password)
{
    std::vector<ConfigPart> parts;
    const bool newPassword = password && !password->IsEmpty();
    if (PartChanged(ConfigPart::Base, current, desired) || newPassword)
        parts.push_back(ConfigPart::Base);
    for (ConfigPart part : {ConfigPart::Description, ConfigPart::DelayedStart, ConfigPart::FailureActions,
                            ConfigPart::FailureActionsFlag, ConfigPart::SidType, ConfigPart::Privileges,
                            ConfigPart::Preshutdown, ConfigPart::Triggers, ConfigPart::Security})
        if (PartChanged(part, current, desired))
            parts.push_back(part);
    return parts;
}

DWORD WriteAccess(const std::vector<ConfigPart>& parts, const ServiceConfig& current, const ServiceConfig& desired)
{
    if (parts.empty())
        return 0;
    const FailureActions& wanted = desired.failureActions.value;
    const bool restarts = std::any_of(wanted.actions.begin(), wanted.actions.end(),
                                      [](const RecoveryAction& action) { return action.type == SC_ACTION_RESTART; });
    const bool recovery = std::find(parts.begin(), parts.end(), ConfigPart::FailureActions) != parts.end() &&
                          ListWritten(current.failureActions.value, wanted);
    const bool security = std::find(parts.begin(), parts.end(), ConfigPart::Security) != parts.end();
    const bool others =
        std::any_of(parts.begin(), parts.end(), [](ConfigPart part) { return part != ConfigPart::Security; });
    return (others ? SERVICE_CHANGE_CONFIG : 0) | (security ? kSecurityWriteAccess : 0) |
           (recovery && restarts ? SERVICE_START : 0);
}

WriteResult WriteServiceConfig(SC_HANDLE service, const ServiceConfig& current, const ServiceConfig& desired,
                               const Secret* password, base::TextEncoding encoding)
{
    WriteResult result;
    for (ConfigPart part : PartsToWrite(current, desired, password)) {
        if (part == ConfigPart::Base) {
            if (!ChangeBase(service, current, desired, password, encoding)) {
                result.error = ::GetLastError();
                result.failed = true;
                result.failedPart = ConfigPart::Base;
                return result;
            }
            result.written.push_back(ConfigPart::Base);
            continue;
        }
        if (ChangeExtended(service, part, current, desired, encoding)) {
            result.written.push_back(part);
            continue;
        }
        const DWORD error = ::GetLastError();
        // Every system has descriptions: a refusal there is about the text. A
        // DACL that did not stick fails the write: nothing may pass it as done.
        if (part != ConfigPart::Description && part != ConfigPart::Security &&
            IsNotSupportedWrite(error, ReadNotSupported(part, current))) {
            result.unsupported.push_back(part);
            result.unsupportedError = error;
            continue;
        }
        result.failed = true;
        result.failedPart = part;
        result.error = error;
        return result;
    }
    return result;
}

namespace
{
LONG QueryValue(HKEY key, const char* value, DWORD* type, std::vector<BYTE>& buffer, DWORD* size)
{
    return platform::RegQueryValueExA(key, value, nullptr, type, buffer.data(), size);
}

LONG QueryValue(HKEY key, const wchar_t* value, DWORD* type, std::vector<BYTE>& buffer, DWORD* size)
{
    return platform::RegQueryValueExW(key, value, nullptr, type, buffer.data(), size);
}

std::vector<std::string> ListOf(const char*, const BYTE* data, size_t size)
{
    return SplitMultiString(reinterpret_cast<const char*>(data), size);
}

// A wide list's entries as UTF-8.
std::vector<std::string> ListOf(const wchar_t*, const BYTE* data, size_t size)
{
    const std::string utf8 =
        base::WideToUtf8(std::wstring(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t)));
    return SplitMultiString(utf8.data(), utf8.size());
}

// A REG_MULTI_SZ value of the open key as its entries; none when it is missing or no list.
template <class Char> std::vector<std::string> ReadListOf(HKEY key, const Char* value, std::vector<BYTE>& buffer)
{
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(buffer.size());
    LONG read = QueryValue(key, value, &type, buffer, &size);
    if (read == ERROR_MORE_DATA && size <= kMaxDependencyValueSize) {
        buffer.assign(size, 0);
        read = QueryValue(key, value, &type, buffer, &size);
    }
    if (read != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return {};
    return ListOf(value, buffer.data(), std::min<size_t>(size, buffer.size()));
}

std::vector<std::string> ReadList(HKEY key, const char* value, std::vector<BYTE>& buffer)
{
    return ReadListOf(key, value, buffer);
}

std::vector<std::string> ReadList(HKEY key, const wchar_t* value, std::vector<BYTE>& buffer)
{
    return ReadListOf(key, value, buffer);
}
} // namespace

DWORD FindDependents(const std::string& name, const std::string& group, std::vector<std::string>* dependents)
{
    dependents->clear();
    platform::RegKey services;
    // Its count (RegQueryInfoKey) and its subkeys' names.
    const LONG opened = platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKeyPath, 0,
                                                KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, services.put());
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    DWORD subKeys = 0;
    const LONG counted = platform::RegQueryInfoKeyA(services.get(), nullptr, nullptr, nullptr, &subKeys, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (counted != ERROR_SUCCESS)
        return static_cast<DWORD>(counted);

    std::vector<BYTE> buffer(kDependencyBufferSize);
    for (DWORD index = 0; index < subKeys; ++index) {
        char subKey[kNameBufferSize];
        DWORD subKeySize = kNameBufferSize;
        const LONG enumerated =
            platform::RegEnumKeyExA(services.get(), index, subKey, &subKeySize, nullptr, nullptr, nullptr, nullptr);
        if (enumerated == ERROR_NO_MORE_ITEMS)
            break;
        if (enumerated != ERROR_SUCCESS)
            continue;
        platform::RegKey key;
        if (platform::RegOpenKeyExA(services.get(), subKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
            continue;
        const std::vector<std::string> onServices = ReadList(key.get(), "DependOnService", buffer);
        const std::vector<std::string> onGroups = ReadList(key.get(), "DependOnGroup", buffer);
        if (lstrcmpiA(subKey, name.c_str()) != 0 && DependsOn(onServices, onGroups, name, group))
            dependents->push_back(subKey);
    }
    return ERROR_SUCCESS;
}

} // namespace scm
