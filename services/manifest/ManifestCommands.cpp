#include "services/manifest/ManifestCommands.h"

#include <algorithm>

#include "base/Utf8.h"

#include "platform/Registry.h"
#include "platform/Scm.h"
#include "services/audit/Audit.h"
#include "services/commands/ConfigChange.h"
#include "services/commands/ConfigMessages.h"
#include "services/commands/ControlMessages.h"
#include "services/ErrorText.h"
#include "services/commands/InstallMessages.h"
#include "services/commands/ServiceCommands.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/NamedKeys.h"
#include "services/hosting/Preshutdown.h"
#include "services/manifest/ManifestPlan.h"
#include "services/scm/AccountRights.h"
#include "services/scm/ConfigRules.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServicePath.h"

namespace manifest
{
namespace
{
// The file's texts are UTF-8, and go to the system through the wide calls.
const base::TextEncoding kUtf8 = base::TextEncoding::Utf8;
// Registry value and key names are at most this long.
const DWORD kMaxRegistryName = 16384;
// How long a removal waits for the service to stop.
const unsigned kStopSeconds = 30;

// A message of the system's (in the ANSI code page) on one line, as UTF-8
// as the rest of a run's text.
std::string Flat(const CString& text)
{
    return base::AnsiToUtf8(FlattenMessage(text.str()));
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return lstrcmpiW(base::Utf8ToWide(a).c_str(), base::Utf8ToWide(b).c_str()) < 0;
}

// A value of a key as the file holds it; false for a type the file has no form for.
bool ValueOf(HKEY key, const char* name, HostedValue* value)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!hosted::ReadRaw(key, name, &type, &data, kUtf8))
        return false;
    const char* text = reinterpret_cast<const char*>(data.data());
    value->name = name;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        value->kind = HostedValue::Kind::Text;
        value->text = std::string(text, strnlen(text, data.size()));
        return true;
    case REG_DWORD:
        if (data.size() < sizeof(DWORD))
            return false;
        value->kind = HostedValue::Kind::Number;
        memcpy(&value->number, data.data(), sizeof(DWORD));
        return true;
    case REG_MULTI_SZ:
        value->kind = HostedValue::Kind::List;
        value->list = SplitMultiString(text, data.size());
        return true;
    default: return false;
    }
}

std::vector<std::string> ValueNames(HKEY key)
{
    std::vector<std::string> names;
    std::vector<wchar_t> name(kMaxRegistryName);
    for (DWORD index = 0;; ++index) {
        DWORD length = kMaxRegistryName;
        const LONG read = platform::RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (read == ERROR_NO_MORE_ITEMS)
            break;
        if (read == ERROR_SUCCESS)
            names.push_back(base::WideToUtf8(std::wstring(name.data(), length)));
    }
    return names;
}

// The Parameters key's values and its subkeys' texts, by name: the file's
// order is the name's, so that an export reads the same on every machine.
std::vector<HostedValue> ReadHostedValues(const std::string& service)
{
    std::vector<HostedValue> values;
    platform::RegKey key;
    if (hosted::OpenKey(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(service),
                        KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key, kUtf8) != ERROR_SUCCESS)
        return values;
    for (const std::string& name : ValueNames(key.get())) {
        HostedValue value;
        if (!name.empty() && ValueOf(key.get(), name.c_str(), &value))
            values.push_back(std::move(value));
    }
    std::vector<wchar_t> name(kMaxRegistryName);
    for (DWORD index = 0;; ++index) {
        DWORD length = kMaxRegistryName;
        const LONG read =
            platform::RegEnumKeyExW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (read == ERROR_NO_MORE_ITEMS)
            break;
        platform::RegKey subkey;
        if (read != ERROR_SUCCESS ||
            platform::RegOpenKeyExW(key.get(), name.data(), 0, KEY_QUERY_VALUE, subkey.put()) != ERROR_SUCCESS)
            continue;
        HostedValue value;
        value.name = base::WideToUtf8(std::wstring(name.data(), length));
        value.kind = HostedValue::Kind::Subkey;
        for (const std::string& subName : ValueNames(subkey.get())) {
            HostedValue text;
            if (ValueOf(subkey.get(), subName.c_str(), &text) && text.kind == HostedValue::Kind::Text)
                value.subkey.emplace_back(subName, text.text);
        }
        std::sort(value.subkey.begin(), value.subkey.end(),
                  [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
        values.push_back(std::move(value));
    }
    std::sort(values.begin(), values.end(),
              [](const HostedValue& a, const HostedValue& b) { return LessNoCase(a.name, b.name); });
    return values;
}

LONG WriteSubkey(HKEY parameters, const HostedValue& value)
{
    platform::RegKey subkey;
    LONG result = platform::RegCreateKeyExW(parameters, base::Utf8ToWide(value.name).c_str(), 0, nullptr, 0,
                                            KEY_SET_VALUE, nullptr, subkey.put(), nullptr);
    for (const auto& entry : value.subkey) {
        if (result != ERROR_SUCCESS)
            break;
        if (!entry.second) {
            result = platform::RegDeleteValueW(subkey.get(), base::Utf8ToWide(entry.first).c_str());
            if (result == ERROR_FILE_NOT_FOUND)
                result = ERROR_SUCCESS;
            continue;
        }
        result = hosted::SetValue(subkey.get(), entry.first.c_str(), REG_SZ,
                                  std::string(entry.second->c_str(), entry.second->size() + 1), kUtf8);
    }
    return result;
}

// Writes each value of `wanted` that is not as `stored` holds it; a text
// keeps the type it has (or the host's table gives it; REG_EXPAND_SZ else).
LONG WriteHostedValues(const std::string& service, const std::vector<HostedValue>& wanted,
                       const std::vector<HostedValue>& stored, std::string* failedValue)
{
    std::vector<HostedValue> changed;
    for (const HostedValue& value : wanted)
        if (!ChangedHostedValues({value}, stored).empty())
            changed.push_back(value);
    if (changed.empty())
        return ERROR_SUCCESS;
    // Only the rights the changed values' writes use.
    REGSAM access = 0;
    for (const HostedValue& value : changed)
        access |= value.kind == HostedValue::Kind::Text     ? KEY_QUERY_VALUE | KEY_SET_VALUE
                  : value.kind == HostedValue::Kind::Subkey ? KEY_CREATE_SUB_KEY
                                                            : KEY_SET_VALUE;
    platform::RegKey key;
    LONG result =
        hosted::CreateKey(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(service), access, &key, nullptr, kUtf8);
    if (result != ERROR_SUCCESS) {
        *failedValue = "Parameters";
        return result;
    }
    for (const HostedValue& value : changed) {
        *failedValue = value.name;
        switch (value.kind) {
        case HostedValue::Kind::Remove:
            result = platform::RegDeleteValueW(key.get(), base::Utf8ToWide(value.name).c_str());
            if (result == ERROR_FILE_NOT_FOUND)
                result = platform::RegDeleteTreeW(key.get(), base::Utf8ToWide(value.name).c_str());
            if (result == ERROR_FILE_NOT_FOUND)
                result = ERROR_SUCCESS;
            break;
        case HostedValue::Kind::Text: {
            DWORD type = REG_EXPAND_SZ;
            std::vector<BYTE> data;
            const hosted::Value* row = hosted::FindValue(value.name);
            if (!hosted::ReadRaw(key.get(), value.name.c_str(), &type, &data, kUtf8) || (type != REG_SZ))
                type = row && row->type == REG_SZ ? REG_SZ : REG_EXPAND_SZ;
            result = hosted::SetValue(key.get(), value.name.c_str(), type,
                                      std::string(value.text.c_str(), value.text.size() + 1), kUtf8);
            break;
        }
        case HostedValue::Kind::Number:
            result = hosted::WriteDword(key.get(), value.name.c_str(), value.number, kUtf8);
            break;
        case HostedValue::Kind::List:
            result = hosted::WriteMultiString(key.get(), value.name.c_str(), value.list, kUtf8);
            break;
        case HostedValue::Kind::Subkey: result = WriteSubkey(key.get(), value); break;
        }
        if (result != ERROR_SUCCESS)
            return result;
    }
    failedValue->clear();
    return ERROR_SUCCESS;
}

// What an entry comes to on this machine, found before anything is changed.
struct Plan {
    size_t index = 0;
    const Entry* entry = nullptr;
    bool exists = false;
    bool running = false;
    bool hostedService = false;
    ServiceConfig current;
    ServiceConfig desired;
    std::vector<HostedValue> stored;
    std::vector<std::string> fields;
    bool writePassword = false;
    std::string password;
};

// Sets the error, for `return Refuse(error, ...);`.
bool Refuse(Error* error, const Error& value)
{
    *error = value;
    return false;
}

Error Problem(const Plan& plan, const std::string& key, DWORD code, const std::string& text)
{
    return {code, EntryProblem(plan.index, plan.entry->name, key, text)};
}

// Reads what the machine holds of the entry's service; an error for a
// service that cannot be read.
bool ReadService(SC_HANDLE scManager, Plan* plan, Error* error)
{
    const std::string& name = plan->entry->name;
    platform::ScHandle service = OpenNamedService(scManager, name, kConfigReadAccess, kUtf8);
    if (!service) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_SERVICE_DOES_NOT_EXIST)
            return true;
        *error = Problem(*plan, "", code, Flat(OpenServiceErrorText(code)));
        return false;
    }
    plan->exists = true;
    const DWORD read = ReadServiceConfig(service.get(), name, &plan->current, kUtf8);
    if (read != ERROR_SUCCESS) {
        *error = Problem(*plan, "", read, Flat(ReadErrorText(read)));
        return false;
    }
    SERVICE_STATUS status{};
    plan->running = platform::QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED;
    plan->hostedService = hosted::IsHostedImagePath(plan->current.binaryPath);
    if (plan->hostedService)
        plan->stored = ReadHostedValues(name);
    return true;
}

const HostedValue* WantedValue(const Entry& entry, const char* name)
{
    if (!entry.hosted)
        return nullptr;
    for (const HostedValue& value : *entry.hosted)
        if (lstrcmpiA(value.name.c_str(), name) == 0)
            return &value;
    return nullptr;
}

// A setting the entry asks for that the system does not keep fails the entry
// with the system's answer, before anything of it is written.
bool RefuseUnkept(const Plan& plan, Error* error)
{
    for (const settings::Row& row : settings::Rows()) {
        const DWORD code = row.refusal ? row.refusal(*plan.entry, plan.current) : 0;
        if (code != 0)
            return Refuse(error, Problem(plan, row.fileKey, code,
                                         std::string(ConfigPartName(row.parts.front())) + ": " + kNotSupportedNote));
    }
    return true;
}

// The entry against the machine: what a run would do, or why it cannot.
bool PlanEntry(SC_HANDLE scManager, const ApplyOptions& options, Plan* plan, Error* error)
{
    if (!ReadService(scManager, plan, error))
        return false;
    const Entry& entry = *plan->entry;
    if (entry.absent)
        return true;
    if (!plan->exists) {
        const HostedValue* application = WantedValue(entry, hosted::kApplication);
        if (entry.hosted && (!application || application->kind != HostedValue::Kind::Text))
            return Refuse(error, Problem(*plan, "hosted.Application", ERROR_INVALID_PARAMETER,
                                         "the program to run is needed to make the service."));
        if (!entry.hosted && !entry.path)
            return Refuse(error, Problem(*plan, "path", ERROR_INVALID_PARAMETER, "needed to make the service."));
    } else if (entry.hosted && !plan->hostedService) {
        return Refuse(error,
                      Problem(*plan, "hosted", ERROR_INVALID_PARAMETER, "the service is not run by Korvald's host."));
    } else {
        if (!RefuseUnkept(*plan, error))
            return false;
        plan->desired = DesiredConfig(entry, plan->current, IsExistingUtf8File);
        plan->fields = ChangedFields(plan->current, plan->desired);
        if (entry.hosted) {
            const std::vector<std::string> hostedFields = ChangedHostedValues(*entry.hosted, plan->stored);
            plan->fields.insert(plan->fields.end(), hostedFields.begin(), hostedFields.end());
        }
    }
    const std::string account =
        entry.account ? AccountForScm(*entry.account) : (plan->exists ? plan->current.account : std::string());
    const bool accountChanges = !plan->exists || plan->current.account != account;
    if (!AccountNeedsPassword(account) || !(accountChanges || options.setPasswords))
        return true;
    if (!entry.passwordEnv)
        return Refuse(error, Problem(*plan, "password_env", ERROR_INVALID_PARAMETER,
                                     "the account " + account + " needs a password: name the variable that holds it."));
    if (!options.environment(*entry.passwordEnv, &plan->password))
        return Refuse(error, Problem(*plan, "password_env", ERROR_INVALID_PARAMETER,
                                     "the environment variable " + *entry.passwordEnv + " is not set."));
    plan->writePassword = true;
    if (plan->exists && std::find(plan->fields.begin(), plan->fields.end(), "account") == plan->fields.end())
        plan->fields.push_back("password_env");
    return true;
}

bool Remove(const Plan& plan, const ApplyOptions& options, Error* error)
{
    const std::string& name = plan.entry->name;
    if (plan.running && !options.stop)
        return Refuse(error, Problem(plan, "", ERROR_SERVICE_ALREADY_RUNNING,
                                     "the service runs: give --stop to stop it before it is removed."));
    if (options.check)
        return true;
    if (plan.running) {
        CommandHandles handles;
        CommandResult result =
            OpenServiceFor(handles, name, SC_MANAGER_CONNECT, ControlAccess(ControlAction::Stop), kUtf8);
        SERVICE_STATUS status{};
        if (result.Succeeded())
            result = SendServiceAction(handles.Service(), ControlAction::Stop, nullptr, &status);
        if (result.Succeeded() || result.error == ERROR_SERVICE_NOT_ACTIVE)
            result = WaitForAction(handles.Service(), ControlAction::Stop, kStopSeconds);
        if (!result.Succeeded())
            return Refuse(error, Problem(plan, "", result.error, Flat(ControlErrorText(ControlAction::Stop, result))));
    }
    CommandHandles handles;
    const CommandResult result = UninstallService(name, handles, kUninstallAccess, kUtf8);
    if (!result.Succeeded())
        return Refuse(error, Problem(plan, "", result.error, Flat(UninstallErrorText(result))));
    return true;
}

bool Create(Plan& plan, Error* error)
{
    const Entry& entry = *plan.entry;
    InstallServiceRequest install;
    Secret secret; // outlives the install, which reads it
    install.name = entry.name;
    install.displayName = entry.display ? *entry.display : entry.name;
    install.serviceType = (entry.type ? *entry.type : SERVICE_WIN32_OWN_PROCESS) |
                          (entry.interactive && *entry.interactive ? SERVICE_INTERACTIVE_PROCESS : 0);
    install.startType = entry.start ? *entry.start : SERVICE_DEMAND_START;
    install.errorControl = entry.error ? *entry.error : SERVICE_ERROR_IGNORE;
    install.delayedStart = entry.start && entry.delayed;
    install.description = entry.description;
    install.encoding = kUtf8;
    if (entry.hosted) {
        const HostedValue* parameters = WantedValue(entry, hosted::kAppParameters);
        install.hosted = ProgramCommand{WantedValue(entry, hosted::kApplication)->text,
                                        parameters && parameters->kind == HostedValue::Kind::Text ? parameters->text
                                                                                                  : std::string()};
    } else {
        install.path = *entry.path;
        // The host's own accounts rule is install's; the account comes after, as a change.
        install.account = entry.account ? AccountForScm(*entry.account) : std::string();
        if (plan.writePassword) {
            const DWORD taken = Secret::Take(&plan.password[0], &secret);
            if (taken != ERROR_SUCCESS)
                return Refuse(error, Problem(plan, "password_env", taken, "the password is not UTF-8."));
            install.password = secret.get();
        }
    }
    const std::string dependencies = JoinMultiString(entry.dependsOn ? *entry.dependsOn : std::vector<std::string>());
    install.dependencies = [&dependencies] { return dependencies.c_str(); };
    install.access = InstallAccess(install);
    CommandHandles handles;
    const InstallServiceResult result = InstallService(install, handles);
    if (!result.Succeeded())
        return Refuse(error, Problem(plan, "", result.error, Flat(InstallErrorText(result))));
    if (!install.account.empty() && AccountTakesPassword(install.account)) {
        plan.writePassword = false; // given with the creation
        const DWORD granted = GrantServiceLogonRight(install.account, kUtf8);
        if (granted != ERROR_SUCCESS)
            return Refuse(error,
                          Problem(plan, "account", granted,
                                  FlattenMessage(LogonRightFailedText(install.account.c_str(), granted, kUtf8).str())));
    }
    return true;
}

// Writes the entry's keys that differ, the SCM's items first, then the host's values.
bool Change(Plan& plan, Error* error)
{
    const Entry& entry = *plan.entry;
    Secret secret;
    if (plan.writePassword) {
        const DWORD taken = Secret::Take(&plan.password[0], &secret);
        if (taken != ERROR_SUCCESS)
            return Refuse(error, Problem(plan, "password_env", taken, "the password is not UTF-8."));
    }
    // Wine's ChangeServiceConfig drops a service's dependencies when it writes
    // the other base fields without them: they go with every base write.
    ServiceConfig written = plan.current;
    if (PartChanged(ConfigPart::Base, plan.current, plan.desired) && !plan.desired.dependencies.empty())
        written.dependencies.clear();
    ConfigChange change;
    change.current = &written;
    change.desired = &plan.desired;
    change.password = plan.writePassword ? &secret : nullptr;
    change.encoding = kUtf8;
    // The SCM is opened only when one of its items is to be written.
    ConfigChangeResult result;
    if (!PartsToWrite(written, plan.desired, change.password).empty()) {
        const platform::ScHandle scManager = OpenServiceManager(SC_MANAGER_CONNECT);
        if (!scManager)
            return Refuse(error, Problem(plan, "", ::GetLastError(), kScmOpenErrorText));
        result = WriteConfigChange(scManager.get(), entry.name, change);
    }
    if (result.scm.failed)
        return Refuse(
            error, Problem(plan, "", result.scm.error, Flat(ChangeErrorText(result.scm.error, result.scm.failedPart))));
    if (result.scm.Wrote(ConfigPart::Base) && plan.current.account != plan.desired.account &&
        AccountTakesPassword(plan.desired.account)) {
        const DWORD granted = GrantServiceLogonRight(plan.desired.account, kUtf8);
        if (granted != ERROR_SUCCESS)
            return Refuse(
                error,
                Problem(plan, "account", granted,
                        FlattenMessage(LogonRightFailedText(plan.desired.account.c_str(), granted, kUtf8).str())));
    }
    if (entry.hosted) {
        std::string failedValue;
        const LONG written = WriteHostedValues(entry.name, *entry.hosted, plan.stored, &failedValue);
        if (written != ERROR_SUCCESS)
            return Refuse(error,
                          Problem(plan, "hosted." + failedValue, static_cast<DWORD>(written),
                                  Flat(HostedChangeErrorText(static_cast<DWORD>(written), failedValue.c_str()))));
        // Whatever its stop times now are: raised only when short, best effort.
        hosted::RaisePreshutdownWhenShort(entry.name, kUtf8);
    }
    return true;
}

bool Run(Plan& plan, const ApplyOptions& options, EntryResult* result, Error* error)
{
    result->name = plan.entry->name;
    if (plan.entry->absent) {
        result->action = plan.exists ? Action::Removed : Action::Unchanged;
        return !plan.exists || Remove(plan, options, error);
    }
    if (!plan.exists) {
        result->action = Action::Created;
        if (options.check)
            return true;
        if (!Create(plan, error))
            return false;
        // The rest of the entry (a hosted service's account and values, the
        // group, the recovery) as a change of what was made.
        Error readError;
        plan.exists = false;
        const platform::ScHandle scManager = OpenServiceManager(SC_MANAGER_CONNECT);
        if (!scManager || !ReadService(scManager.get(), &plan, &readError) || !plan.exists)
            return Refuse(error, scManager ? readError : Problem(plan, "", ::GetLastError(), kScmOpenErrorText));
        if (!RefuseUnkept(plan, error))
            return false;
        plan.desired = DesiredConfig(*plan.entry, plan.current, IsExistingUtf8File);
        if (plan.entry->hosted)
            plan.desired.binaryPath = plan.current.binaryPath;
        return Change(plan, error);
    }
    result->fields = plan.fields;
    result->action = plan.fields.empty() ? Action::Unchanged : Action::Changed;
    if (options.check || plan.fields.empty())
        return true;
    return Change(plan, error);
}
} // namespace

const char* ActionWord(Action action)
{
    switch (action) {
    case Action::Created: return "created";
    case Action::Changed: return "changed";
    case Action::Unchanged: return "unchanged";
    case Action::Removed: return "removed";
    }
    return "";
}

ApplyResult ApplyEntries(const std::vector<Entry>& entries, const ApplyOptions& options)
{
    ApplyResult result;
    const platform::ScHandle scManager = OpenServiceManager(SC_MANAGER_CONNECT);
    if (!scManager) {
        result.refused = true;
        result.failure = {::GetLastError(), kScmOpenErrorText};
        return result;
    }
    std::vector<Plan> plans(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        plans[i].index = i + 1;
        plans[i].entry = &entries[i];
        if (!PlanEntry(scManager.get(), options, &plans[i], &result.failure)) {
            result.refused = true;
            return result;
        }
    }
    for (Plan& plan : plans) {
        EntryResult done;
        if (!Run(plan, options, &done, &result.failure)) {
            result.failedEntry = done;
            return result;
        }
        std::string ansiName;
        if (!options.check && done.action != Action::Unchanged && done.action != Action::Removed &&
            (plan.entry->hosted || plan.hostedService) && base::Utf8ToAnsi(done.name, &ansiName))
            done.writable = audit::WritableHostedPaths(ansiName);
        result.done.push_back(done);
    }
    return result;
}

bool AllServiceNames(std::vector<std::string>* names, Error* error)
{
    const platform::ScHandle scManager = OpenServiceManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    if (!scManager) {
        *error = {::GetLastError(), kScmOpenErrorText};
        return false;
    }
    std::vector<ServiceEntry> services;
    const DWORD listed = EnumerateServices(scManager.get(), SERVICE_WIN32, &services, kUtf8);
    if (listed != ERROR_SUCCESS) {
        *error = {listed, Flat(SystemText(listed))};
        return false;
    }
    names->clear();
    for (const ServiceEntry& service : services)
        names->push_back(service.name);
    return true;
}

bool ExportServices(const std::vector<std::string>& names, std::vector<Entry>* entries, Error* error)
{
    const platform::ScHandle scManager = OpenServiceManager(SC_MANAGER_CONNECT);
    if (!scManager) {
        *error = {::GetLastError(), kScmOpenErrorText};
        return false;
    }
    entries->clear();
    Entry named;
    for (size_t i = 0; i < names.size(); ++i) {
        named.name = names[i];
        Plan plan;
        plan.index = i + 1;
        plan.entry = &named;
        if (!ReadService(scManager.get(), &plan, error))
            return false;
        if (!plan.exists) {
            *error = Problem(plan, "", ERROR_SERVICE_DOES_NOT_EXIST,
                             Flat(OpenServiceErrorText(ERROR_SERVICE_DOES_NOT_EXIST)));
            return false;
        }
        entries->push_back(EntryOf(names[i], plan.current, plan.hostedService, plan.stored));
    }
    return true;
}

} // namespace manifest
