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
#include "services/scm/CommandLine.h"
#include "services/scm/ConfigRules.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServicePath.h"
#include "services/scm/ServiceSecurity.h"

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

// A value of a key with its type: a string as a Text, a REG_DWORD as a
// Number, a REG_MULTI_SZ as a List, any other as its bytes.
bool ValueOf(HKEY key, const std::string& name, HostedValue* value)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!hosted::ReadRaw(key, name.c_str(), &type, &data, kUtf8))
        return false;
    const char* text = reinterpret_cast<const char*>(data.data());
    value->name = name;
    value->type = type;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        value->kind = HostedValue::Kind::Text;
        value->text = std::string(text, strnlen(text, data.size()));
    } else if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        value->kind = HostedValue::Kind::Number;
        memcpy(&value->number, data.data(), sizeof(DWORD));
    } else if (type == REG_MULTI_SZ) {
        value->kind = HostedValue::Kind::List;
        value->list = scm::SplitMultiString(text, data.size());
    } else {
        value->kind = HostedValue::Kind::Typed;
        value->data.assign(text, data.size());
    }
    return true;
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

std::vector<std::string> SubkeyNames(HKEY key)
{
    std::vector<std::string> names;
    std::vector<wchar_t> name(kMaxRegistryName);
    for (DWORD index = 0;; ++index) {
        DWORD length = kMaxRegistryName;
        const LONG read = platform::RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (read == ERROR_NO_MORE_ITEMS)
            break;
        if (read == ERROR_SUCCESS)
            names.push_back(base::WideToUtf8(std::wstring(name.data(), length)));
    }
    return names;
}

// Subkeys below Parameters that the file holds: deeper nesting would pass the
// depth the file's reader takes.
const int kMaxSubkeyDepth = 12;

// A key's values and subkeys, by name (the file's order is the name's, so
// that an export reads the same on every machine); a value and a subkey of
// one name as one Subkey. False for subkeys nested deeper than the file holds.
bool ReadKeyValues(HKEY key, bool inSubkey, int depth, std::vector<HostedValue>* values)
{
    for (const std::string& name : ValueNames(key)) {
        HostedValue value;
        // Parameters' own default value is no setting of anyone's.
        if ((inSubkey || !name.empty()) && ValueOf(key, name, &value))
            values->push_back(std::move(value));
    }
    for (const std::string& name : SubkeyNames(key)) {
        platform::RegKey subkey;
        if (platform::RegOpenKeyExW(key, base::Utf8ToWide(name).c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                                    subkey.put()) != ERROR_SUCCESS)
            continue;
        if (depth >= kMaxSubkeyDepth)
            return false;
        HostedValue value;
        value.name = name;
        value.kind = HostedValue::Kind::Subkey;
        if (!ReadKeyValues(subkey.get(), true, depth + 1, &value.subkey))
            return false;
        const auto same = std::find_if(values->begin(), values->end(), [&name](const HostedValue& held) {
            return lstrcmpiW(base::Utf8ToWide(held.name).c_str(), base::Utf8ToWide(name).c_str()) == 0;
        });
        if (same != values->end()) {
            value.sameName.push_back(std::move(*same));
            values->erase(same);
        }
        values->push_back(std::move(value));
    }
    std::sort(values->begin(), values->end(),
              [](const HostedValue& a, const HostedValue& b) { return LessNoCase(a.name, b.name); });
    return true;
}

// The Parameters key's values and subkeys; none when it is missing. False
// for one the file cannot hold.
bool ReadHostedValues(const std::string& service, std::vector<HostedValue>* values)
{
    values->clear();
    platform::RegKey key;
    if (hosted::OpenKey(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(service),
                        KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key, kUtf8) != ERROR_SUCCESS)
        return true;
    return ReadKeyValues(key.get(), false, 0, values);
}

const HostedValue* FindHeld(const std::vector<HostedValue>* held, const std::string& name)
{
    if (!held)
        return nullptr;
    for (const HostedValue& value : *held)
        if (lstrcmpiW(base::Utf8ToWide(value.name).c_str(), base::Utf8ToWide(name).c_str()) == 0)
            return &value;
    return nullptr;
}

// What is held under a name as a value, and as a subkey.
const HostedValue* HeldValue(const HostedValue* held)
{
    if (!held || held->kind != HostedValue::Kind::Subkey)
        return held;
    return held->sameName.empty() ? nullptr : &held->sameName.front();
}

const HostedValue* HeldSubkey(const HostedValue* held)
{
    return held && held->kind == HostedValue::Kind::Subkey ? held : nullptr;
}

// The values of `wanted` that are not as `held` holds them.
std::vector<const HostedValue*> Differing(const std::vector<HostedValue>& wanted, const std::vector<HostedValue>* held)
{
    std::vector<const HostedValue*> changed;
    for (const HostedValue& value : wanted)
        if (!ChangedHostedValues({value}, held ? *held : std::vector<HostedValue>()).empty())
            changed.push_back(&value);
    return changed;
}

// The rights on a key that writing these values into it uses: setting and
// removing its values, making a subkey (a subkey's tree is removed through a
// handle of its own).
REGSAM AccessFor(const std::vector<const HostedValue*>& changed, const std::vector<HostedValue>* held)
{
    REGSAM access = 0;
    for (const HostedValue* value : changed) {
        const HostedValue* stored = FindHeld(held, value->name);
        if (value->kind == HostedValue::Kind::Remove) {
            access |= HeldValue(stored) ? KEY_SET_VALUE : 0;
        } else if (value->kind != HostedValue::Kind::Subkey) {
            access |= KEY_SET_VALUE;
        } else {
            const HostedValue* subkey = HeldSubkey(stored);
            if (!subkey || !Differing(value->subkey, &subkey->subkey).empty())
                access |= KEY_CREATE_SUB_KEY;
            if (!value->sameName.empty() &&
                !ChangedHostedValues(value->sameName,
                                     stored ? std::vector<HostedValue>{*stored} : std::vector<HostedValue>())
                     .empty())
                access |= KEY_SET_VALUE;
        }
    }
    return access;
}

LONG WriteOne(HKEY key, const HostedValue& value, const HostedValue* held, bool inSubkey)
{
    const std::wstring name = base::Utf8ToWide(value.name);
    switch (value.kind) {
    case HostedValue::Kind::Remove: {
        LONG result = ERROR_SUCCESS;
        if (HeldValue(held))
            result = platform::RegDeleteValueW(key, name.c_str());
        if (result == ERROR_SUCCESS && HeldSubkey(held))
            result = platform::RegDeleteTreeW(key, name.c_str());
        return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
    }
    case HostedValue::Kind::Text: {
        const HostedValue* stored = HeldValue(held);
        const DWORD type = PlainTextType(value.name, inSubkey, stored ? stored->type : REG_NONE);
        return hosted::SetValue(key, value.name.c_str(), type, std::string(value.text.c_str(), value.text.size() + 1),
                                kUtf8);
    }
    case HostedValue::Kind::Number: return hosted::WriteDword(key, value.name.c_str(), value.number, kUtf8);
    case HostedValue::Kind::List: return hosted::WriteMultiString(key, value.name.c_str(), value.list, kUtf8);
    case HostedValue::Kind::Typed:
        if (value.type == REG_SZ || value.type == REG_EXPAND_SZ)
            return hosted::SetValue(key, value.name.c_str(), value.type,
                                    std::string(value.text.c_str(), value.text.size() + 1), kUtf8);
        return hosted::SetValue(key, value.name.c_str(), value.type, value.data, kUtf8);
    case HostedValue::Kind::Subkey: break;
    }
    return ERROR_INVALID_PARAMETER;
}

LONG WriteValues(HKEY key, const std::vector<const HostedValue*>& changed, const std::vector<HostedValue>* held,
                 bool inSubkey);

LONG WriteSubkey(HKEY parent, const HostedValue& value, const HostedValue* held, bool inSubkey)
{
    const HostedValue* stored = HeldSubkey(held);
    const std::vector<HostedValue>* children = stored ? &stored->subkey : nullptr;
    const std::vector<const HostedValue*> changed = Differing(value.subkey, children);
    LONG result = ERROR_SUCCESS;
    if (!changed.empty() || !stored) {
        platform::RegKey subkey;
        const REGSAM access = AccessFor(changed, children);
        result = platform::RegCreateKeyExW(parent, base::Utf8ToWide(value.name).c_str(), 0, nullptr, 0,
                                           access ? access : KEY_QUERY_VALUE, nullptr, subkey.put(), nullptr);
        if (result == ERROR_SUCCESS)
            result = WriteValues(subkey.get(), changed, children, true);
    }
    if (result == ERROR_SUCCESS && !value.sameName.empty() &&
        !ChangedHostedValues(value.sameName, held ? std::vector<HostedValue>{*held} : std::vector<HostedValue>())
             .empty())
        result = WriteOne(parent, value.sameName.front(), held, inSubkey);
    return result;
}

LONG WriteValues(HKEY key, const std::vector<const HostedValue*>& changed, const std::vector<HostedValue>* held,
                 bool inSubkey)
{
    for (const HostedValue* value : changed) {
        const HostedValue* stored = FindHeld(held, value->name);
        const LONG result = value->kind == HostedValue::Kind::Subkey ? WriteSubkey(key, *value, stored, inSubkey)
                                                                     : WriteOne(key, *value, stored, inSubkey);
        if (result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

// Writes each value of `wanted` that is not as `stored` holds it, exactly as
// the file gives it; a text without a type keeps the type it has
// (PlainTextType). `written` gets the name of each value written.
LONG WriteHostedValues(const std::string& service, const std::vector<HostedValue>& wanted,
                       const std::vector<HostedValue>& stored, std::string* failedValue,
                       std::vector<std::string>* written)
{
    const std::vector<const HostedValue*> changed = Differing(wanted, &stored);
    if (changed.empty())
        return ERROR_SUCCESS;
    platform::RegKey key;
    LONG result = hosted::CreateKey(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(service), AccessFor(changed, &stored),
                                    &key, nullptr, kUtf8);
    if (result != ERROR_SUCCESS) {
        *failedValue = "Parameters";
        return result;
    }
    for (const HostedValue* value : changed) {
        *failedValue = value->name;
        result = WriteValues(key.get(), {value}, &stored, false);
        if (result != ERROR_SUCCESS)
            return result;
        written->push_back("hosted." + value->name);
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
    bool hostedService = false; // run by Korvald's host
    bool nssm = false;          // run by nssm.exe
    scm::ServiceConfig current;
    scm::ServiceConfig desired;
    std::vector<HostedValue> stored;
    std::vector<std::string> fields;
    bool writePassword = false;
    std::string password;
    // A named account that needs the logon right: granted on every run, so
    // that a grant that failed once is made by the next.
    std::string logonAccount;
    // What was written of the entry so far, for the report of a failure.
    std::vector<std::string> hostedWritten;
};

// Whether a running service takes a change of the file key only when it
// starts again: as its row says, and every hosted value ("hosted.NAME").
bool NeedsRestart(const std::string& field)
{
    if (field.compare(0, 7, "hosted.") == 0)
        return true;
    return settings::TakesEffectAtStart(field);
}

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
    platform::ScHandle service = scm::OpenNamedService(scManager, name, scm::kConfigReadAccess, kUtf8);
    if (!service) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_SERVICE_DOES_NOT_EXIST)
            return true;
        *error = Problem(*plan, "", code, Flat(commands::OpenServiceErrorText(code)));
        return false;
    }
    plan->exists = true;
    const DWORD read = scm::ReadServiceConfig(service.get(), name, &plan->current, kUtf8);
    if (read != ERROR_SUCCESS) {
        *error = Problem(*plan, "", read, Flat(commands::ReadErrorText(read)));
        return false;
    }
    plan->current.security = scm::ReadServiceSecurity(scManager, name, kUtf8);
    SERVICE_STATUS status{};
    plan->running = platform::QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED;
    plan->hostedService = hosted::IsHostedImagePath(plan->current.binaryPath);
    plan->nssm = scm::IsNssmCommandLine(
        scm::ParseCommandLine(plan->current.binaryPath, scm::kScmCommandLine, scm::IsExistingUtf8File));
    if ((plan->hostedService || plan->nssm || plan->entry->hosted) && !ReadHostedValues(name, &plan->stored)) {
        *error = Problem(*plan, "hosted", ERROR_INVALID_DATA,
                         "the Parameters key nests subkeys deeper than the services file holds.");
        return false;
    }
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

bool IsText(const HostedValue* value)
{
    return value &&
           (value->kind == HostedValue::Kind::Text ||
            (value->kind == HostedValue::Kind::Typed && (value->type == REG_SZ || value->type == REG_EXPAND_SZ)));
}

// One value against its row of the host's table.
bool CheckOne(const Plan& plan, const hosted::Value& row, const HostedValue& value, const std::string& key,
              Error* error)
{
    DWORD type = value.type;
    if (value.kind == HostedValue::Kind::Text)
        type = REG_SZ;
    else if (value.kind == HostedValue::Kind::Number)
        type = REG_DWORD;
    else if (value.kind == HostedValue::Kind::List)
        type = REG_MULTI_SZ;
    else if (value.kind == HostedValue::Kind::Subkey)
        type = REG_NONE;
    std::string takes;
    if (value.kind == HostedValue::Kind::Remove ||
        hosted::CheckStoredValue(row, type, value.text, value.number, value.list, &takes))
        return true;
    return Refuse(error, Problem(plan, key, ERROR_INVALID_PARAMETER, takes));
}

// The values the host's table knows, checked before anything is written: a
// value the host would not use (and put its default in place of) is refused.
// Values it does not know go as the file gives them.
bool CheckHostedValues(const Plan& plan, Error* error)
{
    for (const HostedValue& value : *plan.entry->hosted) {
        const hosted::Value* row = hosted::FindValueNoCase(value.name);
        if (!row || value.kind == HostedValue::Kind::Remove)
            continue;
        const std::string key = "hosted." + value.name;
        if (row->inSubkey) {
            // The default action, and one per exit code named in decimal.
            if (value.kind != HostedValue::Kind::Subkey || !value.sameName.empty())
                return Refuse(error, Problem(plan, key, ERROR_INVALID_PARAMETER,
                                             "takes an object: {\"Default\": ACTION, \"CODE\": ACTION...}."));
            for (const HostedValue& action : value.subkey)
                if ((action.name.empty() || hosted::IsExitCodeName(action.name)) &&
                    !CheckOne(plan, *row, action, key + "." + (action.name.empty() ? "Default" : action.name), error))
                    return false;
            continue;
        }
        // A subkey of a value's name is kept apart from it (the hooks' AppEvents).
        const HostedValue* asValue = value.kind == HostedValue::Kind::Subkey
                                         ? (value.sameName.empty() ? nullptr : &value.sameName.front())
                                         : &value;
        if (asValue && !CheckOne(plan, *row, *asValue, key, error))
            return false;
    }
    return true;
}

// A setting the entry asks for that the system does not keep fails the entry
// with the system's answer, before anything of it is written.
bool RefuseUnkept(const Plan& plan, Error* error)
{
    for (const settings::Row& row : settings::Rows()) {
        const DWORD code = row.refusal ? row.refusal(*plan.entry, plan.current) : 0;
        if (code != 0)
            return Refuse(error, Problem(plan, row.fileKey, code,
                                         std::string(scm::ConfigPartName(row.parts.front())) + ": " +
                                             commands::kNotSupportedNote));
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
    if (entry.hosted && !CheckHostedValues(*plan, error))
        return false;
    if (!plan->exists) {
        if (entry.hosted && !entry.path && !IsText(WantedValue(entry, hosted::kApplication)))
            return Refuse(error, Problem(*plan, "hosted.Application", ERROR_INVALID_PARAMETER,
                                         "the program to run is needed to make the service."));
        if (!entry.hosted && !entry.path)
            return Refuse(error, Problem(*plan, "path", ERROR_INVALID_PARAMETER, "needed to make the service."));
    } else if (entry.hosted && !entry.path && !plan->hostedService) {
        return Refuse(error,
                      Problem(*plan, "hosted", ERROR_INVALID_PARAMETER, "the service is not run by Korvald's host."));
    } else {
        if (!RefuseUnkept(*plan, error))
            return false;
        plan->desired = DesiredConfig(entry, plan->current, scm::IsExistingUtf8File);
        plan->fields = ChangedFields(plan->current, plan->desired);
        if (entry.hosted) {
            const std::vector<std::string> hostedFields = ChangedHostedValues(*entry.hosted, plan->stored);
            plan->fields.insert(plan->fields.end(), hostedFields.begin(), hostedFields.end());
        }
    }
    const std::string account =
        entry.account ? AccountForScm(*entry.account) : (plan->exists ? plan->current.account : std::string());
    if (entry.account && AccountNeedsPassword(account))
        plan->logonAccount = account;
    const bool accountChanges = !plan->exists || plan->current.account != account;
    if (AccountNeedsPassword(account) && (accountChanges || options.setPasswords)) {
        if (!entry.passwordEnv)
            return Refuse(error,
                          Problem(*plan, "password_env", ERROR_INVALID_PARAMETER,
                                  "the account " + account + " needs a password: name the variable that holds it."));
        if (!options.environment(*entry.passwordEnv, &plan->password))
            return Refuse(error, Problem(*plan, "password_env", ERROR_INVALID_PARAMETER,
                                         "the environment variable " + *entry.passwordEnv + " is not set."));
        plan->writePassword = true;
        if (plan->exists && std::find(plan->fields.begin(), plan->fields.end(), "account") == plan->fields.end())
            plan->fields.push_back("password_env");
    }
    if (plan->exists && entry.running && *entry.running != plan->running)
        plan->fields.push_back("running");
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
        commands::CommandHandles handles;
        commands::CommandResult result = commands::OpenServiceFor(
            handles, name, SC_MANAGER_CONNECT, commands::ControlAccess(commands::ControlAction::Stop), kUtf8);
        SERVICE_STATUS status{};
        if (result.Succeeded())
            result = commands::SendServiceAction(handles.Service(), commands::ControlAction::Stop, nullptr, &status);
        if (result.Succeeded() || result.error == ERROR_SERVICE_NOT_ACTIVE)
            result = commands::WaitForAction(handles.Service(), commands::ControlAction::Stop, kStopSeconds);
        if (!result.Succeeded())
            return Refuse(error, Problem(plan, "", result.error,
                                         Flat(commands::ControlErrorText(commands::ControlAction::Stop, result))));
    }
    commands::CommandHandles handles;
    const commands::CommandResult result = commands::UninstallService(name, handles, commands::kUninstallAccess, kUtf8);
    if (!result.Succeeded())
        return Refuse(error, Problem(plan, "", result.error, Flat(commands::UninstallErrorText(result))));
    return true;
}

bool Create(Plan& plan, Error* error)
{
    const Entry& entry = *plan.entry;
    commands::InstallServiceRequest install;
    scm::Secret secret; // outlives the install, which reads it
    install.name = entry.name;
    install.displayName = entry.display ? *entry.display : entry.name;
    install.serviceType = (entry.type ? *entry.type : SERVICE_WIN32_OWN_PROCESS) |
                          (entry.interactive && *entry.interactive ? SERVICE_INTERACTIVE_PROCESS : 0);
    install.startType = entry.start ? *entry.start : SERVICE_DEMAND_START;
    install.errorControl = entry.error ? *entry.error : SERVICE_ERROR_IGNORE;
    install.delayedStart = entry.start && entry.delayed;
    install.description = entry.description;
    install.encoding = kUtf8;
    if (entry.hosted && !entry.path) {
        // The host's values are written afterwards, exactly as the file holds them.
        install.hosted = hosted::ProgramCommand{WantedValue(entry, hosted::kApplication)->text, std::string()};
        install.hostedSettingsByCaller = true;
    } else {
        install.path = *entry.path;
        // The host's own accounts rule is install's; the account comes after, as a change.
        install.account = entry.account ? AccountForScm(*entry.account) : std::string();
        if (plan.writePassword) {
            const DWORD taken = scm::Secret::Take(&plan.password[0], &secret);
            if (taken != ERROR_SUCCESS)
                return Refuse(error, Problem(plan, "password_env", taken, "the password is not UTF-8."));
            install.password = secret.get();
        }
    }
    const std::string dependencies =
        scm::JoinMultiString(entry.dependsOn ? *entry.dependsOn : std::vector<std::string>());
    install.dependencies = [&dependencies] { return dependencies.c_str(); };
    install.access = commands::InstallAccess(install);
    commands::CommandHandles handles;
    const commands::InstallServiceResult result = commands::InstallService(install, handles);
    if (!result.Succeeded())
        return Refuse(error, Problem(plan, "", result.error, Flat(commands::InstallErrorText(result))));
    if (!install.account.empty() && scm::AccountTakesPassword(install.account))
        plan.writePassword = false; // given with the creation
    return true;
}

bool GrantLogonRight(const Plan& plan, Error* error)
{
    if (plan.logonAccount.empty())
        return true;
    const DWORD granted = scm::GrantServiceLogonRight(plan.logonAccount, kUtf8);
    if (granted == ERROR_SUCCESS)
        return true;
    return Refuse(error, Problem(plan, "account", granted,
                                 FlattenMessage(
                                     commands::LogonRightFailedText(plan.logonAccount.c_str(), granted, kUtf8).str())));
}

// Writes the entry's keys that differ, the SCM's items first, then the host's values.
bool Change(Plan& plan, Error* error)
{
    const Entry& entry = *plan.entry;
    scm::Secret secret;
    if (plan.writePassword) {
        const DWORD taken = scm::Secret::Take(&plan.password[0], &secret);
        if (taken != ERROR_SUCCESS)
            return Refuse(error, Problem(plan, "password_env", taken, "the password is not UTF-8."));
    }
    // Wine's ChangeServiceConfig drops a service's dependencies when it writes
    // the other base fields without them: they go with every base write.
    scm::ServiceConfig written = plan.current;
    if (scm::PartChanged(scm::ConfigPart::Base, plan.current, plan.desired) && !plan.desired.dependencies.empty())
        written.dependencies.clear();
    commands::ConfigChange change;
    change.current = &written;
    change.desired = &plan.desired;
    change.password = plan.writePassword ? &secret : nullptr;
    change.encoding = kUtf8;
    // The SCM is opened only when one of its items is to be written.
    commands::ConfigChangeResult result;
    if (!scm::PartsToWrite(written, plan.desired, change.password).empty()) {
        const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        if (!scManager)
            return Refuse(error, Problem(plan, "", ::GetLastError(), commands::kScmOpenErrorText));
        result = commands::WriteConfigChange(scManager.get(), entry.name, change);
    }
    if (result.scm.failed)
        return Refuse(error, Problem(plan, "", result.scm.error,
                                     Flat(commands::ChangeErrorText(result.scm.error, result.scm.failedPart))));
    // Whenever a named account is wanted, not only when it changes.
    if (!GrantLogonRight(plan, error))
        return false;
    if (entry.hosted) {
        std::string failedValue;
        const LONG wrote = WriteHostedValues(entry.name, *entry.hosted, plan.stored, &failedValue, &plan.hostedWritten);
        if (wrote != ERROR_SUCCESS)
            return Refuse(
                error, Problem(plan, "hosted." + failedValue, static_cast<DWORD>(wrote),
                               Flat(commands::HostedChangeErrorText(static_cast<DWORD>(wrote), failedValue.c_str()))));
        // Whatever its stop times now are: raised only when short, best effort.
        if (plan.hostedService)
            hosted::RaisePreshutdownWhenShort(entry.name, kUtf8);
    }
    return true;
}

// What was written of a failed entry: the file keys in which the service now
// differs from what it was, and the host's values written.
std::vector<std::string> WrittenFields(const Plan& plan)
{
    std::vector<std::string> fields;
    if (plan.exists) {
        scm::ServiceConfig now;
        const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        platform::ScHandle service;
        if (scManager)
            service = scm::OpenNamedService(scManager.get(), plan.entry->name, scm::kConfigReadAccess, kUtf8);
        if (service && scm::ReadServiceConfig(service.get(), plan.entry->name, &now, kUtf8) == ERROR_SUCCESS) {
            now.security = scm::ReadServiceSecurity(scManager.get(), plan.entry->name, kUtf8);
            for (const std::string& field : ChangedFields(plan.current, now))
                if (std::find(plan.fields.begin(), plan.fields.end(), field) != plan.fields.end())
                    fields.push_back(field);
        }
    }
    fields.insert(fields.end(), plan.hostedWritten.begin(), plan.hostedWritten.end());
    return fields;
}

// Starts or stops the service and waits for that state, as korvaldc's --wait does.
bool Control(const Plan& plan, commands::ControlAction action, unsigned seconds, Error* error)
{
    commands::CommandHandles handles;
    commands::CommandResult result =
        commands::OpenServiceFor(handles, plan.entry->name, SC_MANAGER_CONNECT, commands::ControlAccess(action), kUtf8);
    SERVICE_STATUS status{};
    // Started as korvaldc start starts it: with no words of its own.
    if (result.Succeeded())
        result = commands::SendServiceAction(handles.Service(), action, "", &status);
    if (result.Succeeded())
        result = commands::WaitForAction(handles.Service(), action, seconds);
    if (!result.Succeeded())
        return Refuse(error, Problem(plan, "running", result.error, Flat(commands::ControlErrorText(action, result))));
    return true;
}

// The running state the entry asks for, and a restart when asked for a change
// that a running service takes only when it starts again.
bool MakeRunning(Plan& plan, const ApplyOptions& options, EntryResult* result, Error* error)
{
    const std::optional<bool>& wanted = plan.entry->running;
    const bool restart =
        plan.running && (!wanted || *wanted) && std::any_of(plan.fields.begin(), plan.fields.end(), NeedsRestart);
    if (restart && !options.restart) {
        result->restartNeeded = true;
        return true;
    }
    if (options.check)
        return true;
    if (restart)
        return Control(plan, commands::ControlAction::Stop, options.waitSeconds, error) &&
               Control(plan, commands::ControlAction::Start, options.waitSeconds, error);
    if (wanted && *wanted != plan.running)
        return Control(plan, *wanted ? commands::ControlAction::Start : commands::ControlAction::Stop,
                       options.waitSeconds, error);
    return true;
}

// --check of the logon right, which the run grants after the SCM's items on
// every run that names the account, changed or not.
bool CheckLogonRight(const Plan& plan, Error* error)
{
    if (plan.logonAccount.empty())
        return true;
    const DWORD checked = scm::CheckServiceLogonRightGrant(plan.logonAccount, kUtf8);
    if (checked == ERROR_SUCCESS)
        return true;
    return Refuse(error, Problem(plan, "account", checked,
                                 FlattenMessage(
                                     commands::LogonRightFailedText(plan.logonAccount.c_str(), checked, kUtf8).str())));
}

// --check: the rights the real run would ask for, asked, and nothing written.
bool CheckRights(const Plan& plan, Action action, Error* error)
{
    const std::string& name = plan.entry->name;
    if (action == Action::Unchanged)
        return CheckLogonRight(plan, error);
    DWORD scmAccess = SC_MANAGER_CONNECT;
    DWORD serviceAccess = 0;
    if (action == Action::Created)
        scmAccess |= SC_MANAGER_CREATE_SERVICE;
    else if (action == Action::Removed)
        serviceAccess = commands::kUninstallAccess.service |
                        (plan.running ? commands::ControlAccess(commands::ControlAction::Stop) : 0);
    else if (action == Action::Changed) {
        std::vector<scm::ConfigPart> parts = scm::PartsToWrite(plan.current, plan.desired, nullptr);
        // A password written again goes with the base fields, as the run writes it.
        if (plan.writePassword && (parts.empty() || parts.front() != scm::ConfigPart::Base))
            parts.insert(parts.begin(), scm::ConfigPart::Base);
        serviceAccess = scm::WriteAccess(parts, plan.current, plan.desired);
        if (plan.entry->running && *plan.entry->running != plan.running)
            serviceAccess |= commands::ControlAccess(*plan.entry->running ? commands::ControlAction::Start
                                                                          : commands::ControlAction::Stop);
    }
    const platform::ScHandle scManager = scm::OpenServiceManager(scmAccess);
    if (!scManager)
        return Refuse(error, Problem(plan, "", ::GetLastError(), commands::kScmOpenErrorText));
    if (serviceAccess != 0 && !scm::OpenNamedService(scManager.get(), name, serviceAccess, kUtf8)) {
        const DWORD code = ::GetLastError();
        return Refuse(error, Problem(plan, "", code, Flat(commands::OpenServiceErrorText(code))));
    }
    if (action == Action::Changed && plan.entry->hosted) {
        const std::vector<const HostedValue*> changed = Differing(*plan.entry->hosted, &plan.stored);
        platform::RegKey key;
        const REGSAM access = AccessFor(changed, &plan.stored);
        const LONG opened =
            changed.empty() || access == 0
                ? ERROR_SUCCESS
                : hosted::OpenKey(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(name), access, &key, kUtf8);
        if (opened != ERROR_SUCCESS && opened != ERROR_FILE_NOT_FOUND)
            return Refuse(error,
                          Problem(plan, "hosted", static_cast<DWORD>(opened),
                                  Flat(commands::HostedChangeErrorText(static_cast<DWORD>(opened), "Parameters"))));
    }
    return action == Action::Removed || CheckLogonRight(plan, error);
}

bool Run(Plan& plan, const ApplyOptions& options, EntryResult* result, Error* error)
{
    result->name = plan.entry->name;
    if (plan.entry->absent) {
        result->action = plan.exists ? Action::Removed : Action::Unchanged;
        if (!plan.exists)
            return true;
        // The run's own refusal (a running service without --stop) comes first.
        if (options.check)
            return Remove(plan, options, error) && CheckRights(plan, result->action, error);
        return Remove(plan, options, error);
    }
    if (!plan.exists) {
        result->action = Action::Created;
        if (options.check)
            return CheckRights(plan, result->action, error);
        if (!Create(plan, error))
            return false;
        // The rest of the entry (a hosted service's account and values, the
        // group, the recovery) as a change of what was made.
        Error readError;
        plan.exists = false;
        const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        if (!scManager || !ReadService(scManager.get(), &plan, &readError) || !plan.exists)
            return Refuse(error,
                          scManager ? readError : Problem(plan, "", ::GetLastError(), commands::kScmOpenErrorText));
        if (!RefuseUnkept(plan, error))
            return false;
        plan.desired = DesiredConfig(*plan.entry, plan.current, scm::IsExistingUtf8File);
        if (plan.entry->hosted && !plan.entry->path)
            plan.desired.binaryPath = plan.current.binaryPath;
        plan.fields.clear();
        if (!Change(plan, error))
            return false;
        return !plan.entry->running || !*plan.entry->running ||
               Control(plan, commands::ControlAction::Start, options.waitSeconds, error);
    }
    result->fields = plan.fields;
    result->action = plan.fields.empty() ? Action::Unchanged : Action::Changed;
    if (options.check) {
        // As the real run would report it: refused before anything was written.
        if ((result->action != Action::Unchanged || !plan.logonAccount.empty()) &&
            !CheckRights(plan, result->action, error)) {
            result->fields.clear();
            return false;
        }
        return MakeRunning(plan, options, result, error);
    }
    // The fields written before a failure are reported with it.
    result->fields.clear();
    const bool changed = std::any_of(plan.fields.begin(), plan.fields.end(),
                                     [](const std::string& field) { return field != "running"; });
    if ((changed || !plan.logonAccount.empty()) && !Change(plan, error)) {
        result->fields = WrittenFields(plan);
        return false;
    }
    result->fields = plan.fields;
    if (!MakeRunning(plan, options, result, error)) {
        result->fields.erase(std::remove(result->fields.begin(), result->fields.end(), "running"),
                             result->fields.end());
        return false;
    }
    return true;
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
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    if (!scManager) {
        result.refused = true;
        result.failure = {::GetLastError(), commands::kScmOpenErrorText};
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
            ((plan.entry->hosted && !plan.entry->path) || plan.hostedService) && base::Utf8ToAnsi(done.name, &ansiName))
            done.writable = audit::WritableHostedPaths(ansiName);
        result.done.push_back(done);
    }
    return result;
}

bool AllServiceNames(std::vector<std::string>* names, Error* error)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    if (!scManager) {
        *error = {::GetLastError(), commands::kScmOpenErrorText};
        return false;
    }
    std::vector<scm::ServiceEntry> services;
    const DWORD listed = scm::EnumerateServices(scManager.get(), SERVICE_WIN32, &services, kUtf8);
    if (listed != ERROR_SUCCESS) {
        *error = {listed, Flat(commands::SystemText(listed))};
        return false;
    }
    names->clear();
    for (const scm::ServiceEntry& service : services)
        names->push_back(service.name);
    return true;
}

bool ExportServices(const std::vector<std::string>& names, std::vector<Entry>* entries, Error* error)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    if (!scManager) {
        *error = {::GetLastError(), commands::kScmOpenErrorText};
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
                             Flat(commands::OpenServiceErrorText(ERROR_SERVICE_DOES_NOT_EXIST)));
            return false;
        }
        // Korvald's host's values, and those of nssm.exe beside its path.
        std::optional<std::vector<HostedValue>> values;
        if (plan.hostedService || plan.nssm)
            values = plan.stored;
        entries->push_back(EntryOf(names[i], plan.current, plan.hostedService, values));
    }
    return true;
}

} // namespace manifest
