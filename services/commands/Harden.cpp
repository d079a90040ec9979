#include "services/commands/Harden.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <sddl.h>

#include "base/AsciiCase.h"
#include "base/UniqueHandle.h"
#include "framework/SystemMessage.h"
#include "platform/Lsa.h"
#include "platform/ObjectSecurity.h"
#include "platform/Registry.h"
#include "platform/Scm.h"
#include "platform/Security.h"
#include "services/audit/AccessRules.h"
#include "services/audit/AuditRules.h"
#include "services/audit/ServiceSid.h"
#include "services/commands/ServiceCommands.h"
#include "services/hosting/HostCopy.h"
#include "services/hosting/HostFileRules.h"
#include "services/hosting/HostedSettings.h"
#include "services/scm/CommandLine.h"
#include "services/scm/ConfigRules.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"
#include "services/scm/ServicePath.h"

namespace commands
{
const char kHardenRecordKey[] = "KorvaldHarden";

namespace
{
using audit::Grant;
using audit::GrantRights;
using audit::ObjectKind;

// The record's values.
const char kRecordAccount[] = "Account";
const char kRecordSidType[] = "SidType";
const char kRecordPrivileges[] = "RequiredPrivileges";
const char kRecordGrants[] = "Grants";

const char kSidTypeItem[] = "sid_type";
const char kPrivilegesItem[] = "required_privileges";

std::string Reason(DWORD error)
{
    std::string text = GetSystemErrorText(error).str();
    // One sentence inside a line: no line end, no full stop of its own.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::wstring Widen(const std::string& text)
{
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string WindowsFolder()
{
    char root[MAX_PATH] = {};
    const UINT length = ::GetSystemWindowsDirectoryA(root, MAX_PATH);
    return std::string(root, length < MAX_PATH ? length : 0);
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ExistsExpanded(const char* path)
{
    return scm::IsExistingFile(hosted::Expand(path).c_str());
}

std::string ParametersObject(const std::string& name)
{
    return "MACHINE\\" + hosted::ParametersKeyPath(name);
}

std::string RecordKeyPath(const std::string& name)
{
    return scm::ServiceKeyPath(name) + "\\" + kHardenRecordKey;
}

SE_OBJECT_TYPE ObjectType(ObjectKind kind)
{
    return kind == ObjectKind::Key ? SE_REGISTRY_KEY : SE_FILE_OBJECT;
}

const audit::GenericMapping& MappingOf(ObjectKind kind)
{
    return kind == ObjectKind::Key ? audit::kKeyGenericMapping : audit::kFileGenericMapping;
}

// An object's DACL as read: the descriptor that holds it, taken apart.
struct ReadDacl {
    DWORD error = ERROR_SUCCESS;
    platform::SecurityDescriptor descriptor;
    PACL dacl = nullptr;
    audit::ParsedDescriptor parsed;
};

void ReadObjectDacl(const Grant& grant, ReadDacl* read)
{
    const std::wstring path = Widen(grant.path);
    read->error = platform::GetNamedSecurityInfoW(path.c_str(), ObjectType(grant.kind), DACL_SECURITY_INFORMATION,
                                                  nullptr, nullptr, &read->dacl, nullptr, read->descriptor.put());
    if (read->error != ERROR_SUCCESS)
        return;
    if (!::IsValidSecurityDescriptor(read->descriptor.get()) ||
        !audit::ParseDescriptor(static_cast<const uint8_t*>(read->descriptor.get()),
                                ::GetSecurityDescriptorLength(read->descriptor.get()), &read->parsed))
        read->error = ERROR_INVALID_SECURITY_DESCR;
}

DWORD WriteObjectDacl(const Grant& grant, const std::vector<uint8_t>& acl)
{
    if (acl.empty())
        return ERROR_INVALID_ACL;
    std::wstring path = Widen(grant.path);
    std::vector<uint8_t> copy = acl;
    return platform::SetNamedSecurityInfoW(&path[0], ObjectType(grant.kind), DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, reinterpret_cast<PACL>(copy.data()), nullptr);
}

bool Holds(const audit::ParsedDescriptor& parsed, const std::string& sid, const Grant& grant)
{
    return audit::HoldsGrant(parsed, sid, audit::GrantMask(grant.rights, grant.kind), audit::GrantFlags(grant.kind),
                             MappingOf(grant.kind));
}

// The paths a service runs and writes, each with the rights its account needs
// there; a path twice keeps the stronger rights.
class Candidates
{
  public:
    explicit Candidates(std::string windows) : m_windows(std::move(windows)) {}
    void Add(const std::string& path, ObjectKind kind, GrantRights rights)
    {
        // What lies under the Windows folder is readable by every service, and not ours to change.
        if (path.empty() || (kind != ObjectKind::Key && audit::IsUnderFolder(path, m_windows)))
            return;
        for (Grant& known : m_grants)
            if (known.kind == kind && base::LowerAscii(known.path) == base::LowerAscii(path)) {
                if (rights == GrantRights::Modify)
                    known.rights = rights;
                return;
            }
        m_grants.push_back({path, kind, rights});
    }
    void AddRun(const std::string& file)
    {
        Add(file, ObjectKind::File, GrantRights::ReadExecute);
        Add(audit::FolderOf(file), ObjectKind::Folder, GrantRights::ReadExecute);
    }
    void AddWrittenFolderOf(const std::string& file)
    {
        if (!file.empty())
            Add(audit::FolderOf(file), ObjectKind::Folder, GrantRights::Modify);
    }
    const std::vector<Grant>& Grants() const { return m_grants; }

  private:
    std::string m_windows;
    std::vector<Grant> m_grants;
};

void AddHostedPaths(const std::string& name, Candidates* candidates)
{
    hosted::StoredSettings stored;
    if (hosted::ReadStoredSettings(name, &stored) != ERROR_SUCCESS)
        return;
    const std::string application = hosted::Expand(stored.application);
    if (!application.empty()) {
        candidates->AddRun(application);
        const std::string command = audit::InterpreterCommand(stored.application, stored.parameters);
        if (!command.empty()) {
            const scm::CommandLine batch =
                scm::ParseCommandLine(hosted::Expand(command), scm::kScmCommandLine, ExistsExpanded);
            candidates->Add(batch.file, ObjectKind::File, GrantRights::ReadExecute);
        }
    }
    if (!stored.directory.empty())
        candidates->Add(hosted::Expand(stored.directory), ObjectKind::Folder, GrantRights::Modify);
    for (const std::string* written : {&stored.stdoutPath, &stored.stderrPath, &stored.eventsPath})
        candidates->AddWrittenFolderOf(hosted::Expand(*written));
}

BOOL SetSidType(SC_HANDLE service, DWORD sidType)
{
    SERVICE_SID_INFO info = {sidType};
    return platform::ChangeServiceConfig2A(service, SERVICE_CONFIG_SERVICE_SID_INFO, &info);
}

BOOL SetPrivileges(SC_HANDLE service, const std::vector<std::string>& privileges)
{
    std::string list = scm::JoinMultiString(privileges);
    SERVICE_REQUIRED_PRIVILEGES_INFOA info = {&list[0]};
    return platform::ChangeServiceConfig2A(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, &info);
}

BOOL SetAccount(SC_HANDLE service, const std::string& account, const wchar_t* password)
{
    return platform::ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                                          nullptr, nullptr, nullptr, account.c_str(), password, nullptr);
}

// A grant added to a path's DACL; kept (true) when it reads back, else the
// DACL as it was is put back and the system has not kept it.
DWORD AddEntry(const Grant& grant, const std::string& sid, bool* kept)
{
    *kept = false;
    ReadDacl before;
    ReadObjectDacl(grant, &before);
    if (before.error != ERROR_SUCCESS)
        return before.error;
    if (Holds(before.parsed, sid, grant)) {
        *kept = true;
        return ERROR_SUCCESS;
    }
    const DWORD written =
        WriteObjectDacl(grant, audit::AclWithGrant(before.dacl, sid, audit::GrantMask(grant.rights, grant.kind),
                                                   audit::GrantFlags(grant.kind)));
    if (written != ERROR_SUCCESS)
        return written;
    ReadDacl after;
    ReadObjectDacl(grant, &after);
    if (after.error == ERROR_SUCCESS && Holds(after.parsed, sid, grant)) {
        *kept = true;
        return ERROR_SUCCESS;
    }
    // The system took the DACL but did not keep the entry: put back what was there.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(before.dacl);
    if (bytes)
        WriteObjectDacl(grant, std::vector<uint8_t>(bytes, bytes + before.dacl->AclSize));
    return ERROR_SUCCESS;
}

// Removes the entry harden added; a path gone is nothing to remove.
DWORD RemoveEntry(const Grant& grant, const std::string& sid)
{
    ReadDacl read;
    ReadObjectDacl(grant, &read);
    if (read.error == ERROR_FILE_NOT_FOUND || read.error == ERROR_PATH_NOT_FOUND)
        return ERROR_SUCCESS;
    if (read.error != ERROR_SUCCESS)
        return read.error;
    bool removed = false;
    const std::vector<uint8_t> acl = audit::AclWithoutGrant(read.dacl, sid, audit::GrantMask(grant.rights, grant.kind),
                                                            audit::GrantFlags(grant.kind), &removed);
    return removed ? WriteObjectDacl(grant, acl) : ERROR_SUCCESS;
}

// The undo record as kept in the service's key.
struct Record {
    bool present = false;
    std::string account;
    bool hasSidType = false;
    DWORD sidType = 0;
    bool hasPrivileges = false;
    std::vector<std::string> privileges;
    std::vector<Grant> grants;
};

LONG ReadRecord(const std::string& name, Record* record)
{
    platform::RegKey key;
    LONG result =
        platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, RecordKeyPath(name).c_str(), 0, KEY_QUERY_VALUE, key.put());
    if (result == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (result != ERROR_SUCCESS)
        return result;
    record->present = true;
    DWORD type = 0;
    std::vector<BYTE> data;
    if (hosted::ReadRaw(key.get(), kRecordAccount, &type, &data) && type == REG_SZ)
        record->account.assign(reinterpret_cast<const char*>(data.data()),
                               strnlen(reinterpret_cast<const char*>(data.data()), data.size()));
    if (hosted::ReadRaw(key.get(), kRecordSidType, &type, &data) && type == REG_DWORD && data.size() >= 4) {
        record->hasSidType = true;
        memcpy(&record->sidType, data.data(), sizeof(DWORD));
    }
    if (hosted::ReadRaw(key.get(), kRecordPrivileges, &type, &data) && type == REG_MULTI_SZ) {
        record->hasPrivileges = true;
        const char* text = reinterpret_cast<const char*>(data.data());
        record->privileges = scm::SplitMultiString(text, data.size());
    }
    if (hosted::ReadRaw(key.get(), kRecordGrants, &type, &data) && type == REG_MULTI_SZ) {
        const char* text = reinterpret_cast<const char*>(data.data());
        for (const std::string& line : scm::SplitMultiString(text, data.size())) {
            Grant grant;
            if (audit::ParseGrantLine(line, &grant))
                record->grants.push_back(grant);
        }
    }
    if (record->account.empty())
        return ERROR_INVALID_DATA;
    return ERROR_SUCCESS;
}

LONG WriteRecord(const std::string& name, const Record& record)
{
    platform::RegKey key;
    LONG result = platform::RegCreateKeyExA(HKEY_LOCAL_MACHINE, RecordKeyPath(name).c_str(), 0, nullptr, 0,
                                            KEY_SET_VALUE, nullptr, key.put(), nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result = hosted::SetValue(key.get(), kRecordAccount, REG_SZ, record.account + '\0');
    if (result == ERROR_SUCCESS && record.hasSidType)
        result = hosted::WriteDword(key.get(), kRecordSidType, record.sidType);
    if (result == ERROR_SUCCESS && record.hasPrivileges)
        result = hosted::SetValue(key.get(), kRecordPrivileges, REG_MULTI_SZ, scm::JoinMultiString(record.privileges));
    std::vector<std::string> lines;
    for (const Grant& grant : record.grants)
        lines.push_back(audit::GrantLine(grant));
    if (result == ERROR_SUCCESS)
        result = hosted::SetValue(key.get(), kRecordGrants, REG_MULTI_SZ, scm::JoinMultiString(lines));
    return result;
}

LONG DeleteRecord(const std::string& name)
{
    const LONG result = platform::RegDeleteTreeA(HKEY_LOCAL_MACHINE, RecordKeyPath(name).c_str());
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

// Puts the record back as it was before this run: rewritten, or removed when there was none.
void RestoreRecord(const std::string& name, const Record& before)
{
    if (before.present)
        WriteRecord(name, before);
    else
        DeleteRecord(name);
}

HardenResult Failed(HardenResult result, HardenStep step, DWORD error)
{
    result.step = step;
    result.error = error;
    return result;
}

HardenResult Refused(HardenResult result, const std::string& why)
{
    result.refusal = why;
    return Failed(std::move(result), HardenStep::Refused, ERROR_INVALID_PARAMETER);
}

bool IsRunning(DWORD state)
{
    return state != SERVICE_STOPPED;
}

// Reads the service and works out the plan; the result's step says where it
// stopped when it could not.
HardenResult MakePlan(SC_HANDLE service, const std::string& name, const HardenOptions& options)
{
    HardenResult result;
    HardenPlan& plan = result.plan;
    plan.name = name;
    plan.account = audit::VirtualAccountOf(name);

    scm::ScmRecord record;
    if (const DWORD error = scm::QueryConfig(service, &record))
        return Failed(result, HardenStep::QueryConfig, error);
    const auto& config = record.As<QUERY_SERVICE_CONFIGA>();
    const std::string imagePath = config.lpBinaryPathName ? config.lpBinaryPathName : "";
    plan.formerAccount = config.lpServiceStartName ? config.lpServiceStartName : "";
    const scm::CommandLine line = scm::ParseCommandLine(imagePath, scm::kScmCommandLine, ExistsExpanded);
    const std::string windows = WindowsFolder();

    audit::HardenFacts facts;
    facts.name = name;
    facts.serviceType = config.dwServiceType;
    facts.account = plan.formerAccount;
    facts.programFile = hosted::Expand(line.file);
    facts.programOnNetwork = audit::IsNetworkPath(facts.programFile);
    facts.programUnderWindows = audit::IsUnderFolder(facts.programFile, windows);
    const std::string programFiles = hosted::ProgramFilesFolder();
    facts.hostOutsideProgramFiles = scm::IsHostedCommandLine(line) && !programFiles.empty() &&
                                    !hosted::IsInSafeHostFolder(facts.programFile, programFiles);
    const std::string refusal = audit::HardenRefusal(facts);
    if (!refusal.empty())
        return Refused(result, refusal);

    for (const std::string& privilege : options.keepPrivileges) {
        LUID luid = {};
        if (!platform::LookupPrivilegeValueA(nullptr, privilege.c_str(), &luid))
            return Refused(result, privilege + " is not a privilege Windows knows.");
    }
    for (const std::string& path : options.writable) {
        if (audit::IsNetworkPath(path))
            return Refused(result,
                           path + " lies on a network path, where " + plan.account + " cannot be given rights.");
        if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return Refused(result, path + " does not exist: create it first, then harden again.");
    }

    plan.accountChange = !audit::IsVirtualAccountOf(plan.formerAccount, name);

    scm::ScmRecord extended;
    DWORD error = scm::QueryConfig2(service, SERVICE_CONFIG_SERVICE_SID_INFO, &extended);
    if (error == ERROR_SUCCESS) {
        plan.sidTypeKnown = true;
        plan.formerSidType = extended.As<SERVICE_SID_INFO>().dwServiceSidType;
        plan.sidTypeChange = plan.formerSidType != plan.sidType;
    } else if (!scm::IsNotSupportedAnswer(error)) {
        return Failed(result, HardenStep::QueryConfig, error);
    }
    plan.privileges = audit::HardenedPrivileges(options.keepPrivileges);
    error = scm::QueryConfig2(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, &extended);
    if (error == ERROR_SUCCESS) {
        plan.privilegesKnown = true;
        const char* list = extended.As<SERVICE_REQUIRED_PRIVILEGES_INFOA>().pmszRequiredPrivileges;
        plan.formerPrivileges = scm::SplitMultiString(list, static_cast<size_t>(extended.End() - list));
        plan.privilegesChange = !audit::SamePrivileges(plan.formerPrivileges, plan.privileges);
    } else if (!scm::IsNotSupportedAnswer(error)) {
        return Failed(result, HardenStep::QueryConfig, error);
    }
    if (!plan.sidTypeKnown)
        result.notSupported.push_back(kSidTypeItem);
    if (!plan.privilegesKnown)
        result.notSupported.push_back(kPrivilegesItem);

    Candidates candidates(windows);
    candidates.AddRun(facts.programFile);
    if (scm::IsHostedCommandLine(line))
        AddHostedPaths(name, &candidates);
    for (const std::string& path : options.writable)
        candidates.Add(path, IsFolder(path) ? ObjectKind::Folder : ObjectKind::File, GrantRights::Modify);

    const std::string sid = audit::ServiceSid(name);
    for (const Grant& grant : candidates.Grants()) {
        ReadDacl read;
        ReadObjectDacl(grant, &read);
        if (read.error != ERROR_SUCCESS) {
            result.path = grant.path;
            return Failed(result, HardenStep::ReadSecurity, read.error);
        }
        if (!Holds(read.parsed, sid, grant))
            plan.grants.push_back(grant);
    }
    // The host reads the service's settings as the service's account.
    const Grant parameters{ParametersObject(name), ObjectKind::Key, GrantRights::Read};
    ReadDacl key;
    ReadObjectDacl(parameters, &key);
    if (key.error == ERROR_SUCCESS) {
        std::vector<std::string> sids = audit::ServiceTokenGroups();
        sids.push_back(sid);
        const uint32_t read = audit::GrantMask(GrantRights::Read, ObjectKind::Key);
        if ((audit::AllowedTo(key.parsed, sids, audit::kKeyGenericMapping) & read) != read)
            plan.grants.push_back(parameters);
    } else if (key.error != ERROR_FILE_NOT_FOUND) {
        result.path = parameters.path;
        return Failed(result, HardenStep::ReadSecurity, key.error);
    }
    return result;
}

// Each handle asks only what its calls use: reading the plan, changing the
// configuration, and the restart's stop, start and waits.
const DWORD kChangeAccess = SERVICE_CHANGE_CONFIG;
const DWORD kRestartAccess = SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS;

// One more handle to the service, for the calls that need `access`.
bool OpenMore(SC_HANDLE scManager, const std::string& name, DWORD access, platform::ScHandle* service,
              HardenResult* result)
{
    *service = scm::OpenNamedService(scManager, name, access);
    if (!*service) {
        *result = Failed(*result, HardenStep::OpenService, ::GetLastError());
        return false;
    }
    return true;
}

bool Open(const std::string& name, DWORD access, platform::ScHandle* scManager, platform::ScHandle* service,
          HardenResult* result)
{
    *scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    if (!*scManager) {
        *result = Failed(*result, HardenStep::OpenScm, ::GetLastError());
        return false;
    }
    return OpenMore(scManager->get(), name, access, service, result);
}

// Starts a stopped service with no arguments, as the service manager would, and waits for it to run.
CommandResult StartAgain(SC_HANDLE service, unsigned waitSeconds)
{
    if (!platform::StartServiceA(service, 0, nullptr))
        return CommandResult{CommandStep::StartService, ::GetLastError()};
    return WaitForAction(service, ControlAction::Start, waitSeconds);
}

// Stops and starts the service again, waiting for each.
CommandResult Restart(SC_HANDLE service, unsigned waitSeconds)
{
    SERVICE_STATUS status = {};
    CommandResult done = SendServiceAction(service, ControlAction::Stop, nullptr, &status);
    if (done.Succeeded())
        done = WaitForAction(service, ControlAction::Stop, waitSeconds);
    if (!done.Succeeded())
        return done;
    return StartAgain(service, waitSeconds);
}
} // namespace

std::string SidTypeWord(DWORD sidType)
{
    switch (sidType) {
    case SERVICE_SID_TYPE_NONE: return "none";
    case SERVICE_SID_TYPE_UNRESTRICTED: return "unrestricted";
    case SERVICE_SID_TYPE_RESTRICTED: return "restricted";
    }
    return std::to_string(sidType);
}

HardenResult PlanHarden(const std::string& name, const HardenOptions& options)
{
    HardenResult result;
    platform::ScHandle scManager, service;
    if (!Open(name, SERVICE_QUERY_CONFIG, &scManager, &service, &result))
        return result;
    result = MakePlan(service.get(), name, options);
    return result;
}

HardenResult HardenService(const std::string& name, const HardenOptions& options)
{
    HardenResult result;
    platform::ScHandle scManager, service;
    if (!Open(name, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS, &scManager, &service, &result))
        return result;
    result = MakePlan(service.get(), name, options);
    if (!result.Succeeded())
        return result;
    SERVICE_STATUS status = {};
    if (const DWORD error = scm::QueryStatus(service.get(), &status))
        return Failed(result, HardenStep::QueryStatus, error);
    const HardenPlan& plan = result.plan;
    if (!plan.Changes())
        return result;
    // Both opened before anything changes, so that a refused right changes nothing.
    platform::ScHandle changing, restarting;
    if (!OpenMore(scManager.get(), name, kChangeAccess, &changing, &result))
        return result;
    const bool restart = options.restart && IsRunning(status.dwCurrentState);
    if (restart && !OpenMore(scManager.get(), name, kRestartAccess, &restarting, &result))
        return result;

    Record before;
    if (const LONG error = ReadRecord(name, &before))
        return Failed(result, HardenStep::Record, static_cast<DWORD>(error));
    // What this run changes is added to what an earlier run recorded; the
    // former values of an earlier run stay, being the ones from before harden.
    Record record = before;
    record.present = true;
    if (!before.present)
        record.account = plan.formerAccount;
    if (plan.sidTypeChange && !record.hasSidType) {
        record.hasSidType = true;
        record.sidType = plan.formerSidType;
    }
    if (plan.privilegesChange && !record.hasPrivileges) {
        record.hasPrivileges = true;
        record.privileges = plan.formerPrivileges;
    }
    for (const Grant& grant : plan.grants)
        record.grants.push_back(grant);
    if (const LONG error = WriteRecord(name, record)) {
        RestoreRecord(name, before);
        return Failed(result, HardenStep::Record, static_cast<DWORD>(error));
    }

    SC_HANDLE handle = changing.get();
    const std::string sid = audit::ServiceSid(name);
    std::vector<std::function<void()>> undo;
    const auto giveUp = [&](HardenStep step, DWORD error) {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            (*it)();
        RestoreRecord(name, before);
        result.undone = !undo.empty();
        return Failed(result, step, error);
    };

    if (plan.accountChange) {
        if (!SetAccount(handle, plan.account, nullptr))
            return giveUp(HardenStep::Account, ::GetLastError());
        const std::string former = plan.formerAccount;
        undo.push_back([handle, former] { SetAccount(handle, former, L""); });
    }
    if (plan.sidTypeChange) {
        if (!SetSidType(handle, plan.sidType)) {
            const DWORD error = ::GetLastError();
            if (!scm::IsNotSupportedWrite(error, false))
                return giveUp(HardenStep::SidType, error);
            result.notSupported.push_back(kSidTypeItem);
            record.hasSidType = before.hasSidType;
        } else {
            const DWORD former = plan.formerSidType;
            undo.push_back([handle, former] { SetSidType(handle, former); });
        }
    }
    if (plan.privilegesChange) {
        if (!SetPrivileges(handle, plan.privileges)) {
            const DWORD error = ::GetLastError();
            if (!scm::IsNotSupportedWrite(error, false))
                return giveUp(HardenStep::Privileges, error);
            result.notSupported.push_back(kPrivilegesItem);
            record.hasPrivileges = before.hasPrivileges;
        } else {
            const std::vector<std::string> former = plan.formerPrivileges;
            undo.push_back([handle, former] { SetPrivileges(handle, former); });
        }
    }
    record.grants = before.grants;
    for (const Grant& grant : plan.grants) {
        bool kept = false;
        if (const DWORD error = AddEntry(grant, sid, &kept)) {
            result.path = grant.path;
            return giveUp(HardenStep::Grant, error);
        }
        if (!kept) {
            result.notSupported.push_back(grant.path);
            continue;
        }
        record.grants.push_back(grant);
        undo.push_back([grant, sid] { RemoveEntry(grant, sid); });
    }
    if (undo.empty() && !before.present) {
        DeleteRecord(name);
    } else if (const LONG error = WriteRecord(name, record)) {
        return giveUp(HardenStep::Record, static_cast<DWORD>(error));
    }

    result.running = IsRunning(status.dwCurrentState);
    if (!restart || undo.empty())
        return result;
    const CommandResult restarted = Restart(restarting.get(), options.waitSeconds);
    if (restarted.Succeeded()) {
        result.restarted = true;
        result.running = false;
        return result;
    }
    // It did not run as hardened: everything back, and started as it was.
    const bool stopped = restarted.step != CommandStep::ControlService;
    result = giveUp(stopped ? HardenStep::Start : HardenStep::Stop, restarted.error);
    if (stopped) {
        SERVICE_STATUS now = {};
        if (scm::QueryStatus(restarting.get(), &now) == ERROR_SUCCESS && now.dwCurrentState == SERVICE_STOPPED)
            StartAgain(restarting.get(), options.waitSeconds);
    }
    return result;
}

HardenResult UndoHarden(const std::string& name, bool check, bool restart, unsigned waitSeconds)
{
    HardenResult result;
    HardenPlan& plan = result.plan;
    plan.name = name;
    platform::ScHandle scManager, service;
    if (!Open(name, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS, &scManager, &service, &result))
        return result;
    Record record;
    if (const LONG error = ReadRecord(name, &record))
        return Failed(result, HardenStep::Record, static_cast<DWORD>(error));
    if (!record.present)
        return Refused(result, name + " was not hardened by Korvald: there is nothing to undo.");
    scm::ScmRecord config;
    if (const DWORD error = scm::QueryConfig(service.get(), &config))
        return Failed(result, HardenStep::QueryConfig, error);
    const auto& base = config.As<QUERY_SERVICE_CONFIGA>();
    plan.formerAccount = base.lpServiceStartName ? base.lpServiceStartName : "";
    plan.account = record.account;
    // An account someone chose since harden is theirs to keep.
    plan.accountChange = audit::IsVirtualAccountOf(plan.formerAccount, name);
    plan.sidTypeKnown = plan.sidTypeChange = record.hasSidType;
    plan.formerSidType = SERVICE_SID_TYPE_UNRESTRICTED;
    plan.sidType = record.sidType;
    plan.privilegesKnown = plan.privilegesChange = record.hasPrivileges;
    plan.privileges = record.privileges;
    plan.grants = record.grants;
    SERVICE_STATUS status = {};
    if (const DWORD error = scm::QueryStatus(service.get(), &status))
        return Failed(result, HardenStep::QueryStatus, error);
    result.running = IsRunning(status.dwCurrentState);
    if (check)
        return result;

    platform::ScHandle changing, restarting;
    if ((plan.accountChange || plan.sidTypeChange || plan.privilegesChange) &&
        !OpenMore(scManager.get(), name, kChangeAccess, &changing, &result))
        return result;
    if (result.running && restart && !OpenMore(scManager.get(), name, kRestartAccess, &restarting, &result))
        return result;
    // Each step may be made again: a failed undo is finished by running it again.
    SC_HANDLE handle = changing.get();
    if (plan.accountChange && !SetAccount(handle, plan.account, L""))
        return Failed(result, HardenStep::Account, ::GetLastError());
    if (plan.sidTypeChange && !SetSidType(handle, plan.sidType)) {
        const DWORD error = ::GetLastError();
        if (!scm::IsNotSupportedWrite(error, false))
            return Failed(result, HardenStep::SidType, error);
        result.notSupported.push_back(kSidTypeItem);
    }
    if (plan.privilegesChange && !SetPrivileges(handle, plan.privileges)) {
        const DWORD error = ::GetLastError();
        if (!scm::IsNotSupportedWrite(error, false))
            return Failed(result, HardenStep::Privileges, error);
        result.notSupported.push_back(kPrivilegesItem);
    }
    const std::string sid = audit::ServiceSid(name);
    for (const Grant& grant : plan.grants) {
        if (const DWORD error = RemoveEntry(grant, sid)) {
            result.path = grant.path;
            return Failed(result, HardenStep::Grant, error);
        }
    }
    if (const LONG error = DeleteRecord(name))
        return Failed(result, HardenStep::Record, static_cast<DWORD>(error));
    if (result.running && restart) {
        const CommandResult restarted = Restart(restarting.get(), waitSeconds);
        if (!restarted.Succeeded())
            return Failed(result, restarted.step == CommandStep::ControlService ? HardenStep::Stop : HardenStep::Start,
                          restarted.error);
        result.restarted = true;
        result.running = false;
    }
    return result;
}

std::vector<std::string> HardenPlanLines(const HardenPlan& plan, bool undo)
{
    std::vector<std::string> lines;
    const auto list = [](const std::vector<std::string>& privileges) {
        if (privileges.empty())
            return std::string("(all of the account's)");
        std::string text;
        for (const std::string& privilege : privileges)
            text += (text.empty() ? "" : ", ") + privilege;
        return text;
    };
    if (plan.accountChange)
        lines.push_back("account: " + (plan.formerAccount.empty() ? "LocalSystem" : plan.formerAccount) + " -> " +
                        plan.account);
    if (plan.sidTypeChange)
        lines.push_back("SID type: " + SidTypeWord(plan.formerSidType) + " -> " + SidTypeWord(plan.sidType));
    if (plan.privilegesChange)
        lines.push_back("required privileges: " + (undo ? std::string("(as hardened)") : list(plan.formerPrivileges)) +
                        " -> " + list(plan.privileges));
    for (const Grant& grant : plan.grants)
        lines.push_back(std::string(undo ? "remove " : "") + audit::GrantRightsWord(grant.rights) + " for " +
                        (undo ? audit::VirtualAccountOf(plan.name) : plan.account) + ": " + grant.path);
    return lines;
}

std::string HardenErrorText(const HardenResult& result, bool undo)
{
    const std::string& name = result.plan.name;
    const std::string verb = undo ? "undoing harden of " : "hardening ";
    const std::string tail = result.undone ? "; what was done is undone." : "; nothing was changed.";
    switch (result.step) {
    case HardenStep::Done: return std::string();
    case HardenStep::Refused: return result.refusal;
    case HardenStep::OpenScm: return "Error while opening Service Control Manager: " + Reason(result.error);
    case HardenStep::OpenService: return "Error while opening " + name + ": " + Reason(result.error);
    case HardenStep::QueryConfig:
        return "Error while reading the configuration of " + name + ": " + Reason(result.error);
    case HardenStep::QueryStatus: return "Error while reading the state of " + name + ": " + Reason(result.error);
    case HardenStep::ReadSecurity:
        return "Error while " + verb + name + ": the rights of " + result.path +
               " could not be read: " + Reason(result.error) + tail;
    case HardenStep::Record:
        return "Error while " + verb + name + ": its record of harden could not be kept: " + Reason(result.error) +
               (undo ? "." : tail);
    case HardenStep::Account:
        return "Error while " + verb + name + ": its account could not be changed: " + Reason(result.error) +
               (undo ? "." : tail);
    case HardenStep::SidType:
        return "Error while " + verb + name + ": its SID type could not be set: " + Reason(result.error) +
               (undo ? "." : tail);
    case HardenStep::Privileges:
        return "Error while " + verb + name + ": its required privileges could not be set: " + Reason(result.error) +
               (undo ? "." : tail);
    case HardenStep::Grant:
        return "Error while " + verb + name + ": the rights of " + result.path +
               " could not be changed: " + Reason(result.error) + (undo ? "." : tail);
    case HardenStep::Stop:
        return "Error while " + verb + name + ": it could not be stopped for its restart: " + Reason(result.error) +
               (undo ? "." : tail);
    case HardenStep::Start:
        return "Error while " + verb + name + ": it did not run " + (undo ? "again" : "hardened") + ": " +
               Reason(result.error) + (undo ? "." : "; what was done is undone and it was started as before.");
    }
    return std::string();
}

} // namespace commands
