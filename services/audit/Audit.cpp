#include "services/audit/Audit.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>

#include <lm.h>
#include <sddl.h>

#include "base/UniqueHandle.h"
#include "base/Utf8.h"
#include "framework/SystemMessage.h"
#include "platform/Lsa.h"
#include "platform/Registry.h"
#include "platform/Scm.h"
#include "platform/Security.h"
#include "services/audit/HardenRules.h"
#include "services/audit/ServiceSid.h"
#include "services/hosting/HostCopy.h"
#include "services/hosting/HostFileRules.h"
#include "services/hosting/HostedInstall.h"
#include "services/hosting/HostedSettings.h"
#include "services/scm/CommandLine.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServicePath.h"
#include "services/scm/ServiceType.h"

namespace audit
{
namespace
{

// What the audit reads with, and what its Fix writes with.
const DWORD kAuditScmAccess = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE;
const DWORD kAuditServiceAccess = SERVICE_QUERY_CONFIG;
const DWORD kFixScmAccess = SC_MANAGER_CONNECT;
const DWORD kFixServiceAccess = SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG;

std::string Expand(const std::string& text)
{
    if (text.find('%') == std::string::npos)
        return text;
    const DWORD size = ::ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (size == 0)
        return text;
    std::string expanded(size, '\0');
    if (::ExpandEnvironmentStringsA(text.c_str(), &expanded[0], size) == 0)
        return text;
    expanded.resize(expanded.find('\0'));
    return expanded;
}

// Command lines are kept as configured; environment strings are only
// resolved to look at the files.
bool ExistsExpanded(const char* path)
{
    return scm::IsExistingFile(Expand(path).c_str());
}

std::string Reason(DWORD error)
{
    std::string text = GetSystemErrorText(error).str();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

std::string LowerCopy(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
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

std::string FileNameOf(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::wstring WideBinaryPath(const scm::ScmRecord& config)
{
    const wchar_t* path = config.As<QUERY_SERVICE_CONFIGW>().lpBinaryPathName;
    return path ? path : L"";
}

// For showing: what the code page cannot hold becomes its default character.
std::string AnsiFromWide(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size =
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], size, nullptr, nullptr);
    return narrow;
}

// ExistsExpanded for a UTF-8 path, through the wide calls.
bool ExistsExpandedUtf8(const char* path)
{
    std::wstring file = base::Utf8ToWide(path);
    if (file.find(L'%') != std::wstring::npos) {
        const DWORD size = ::ExpandEnvironmentStringsW(file.c_str(), nullptr, 0);
        std::wstring expanded(size, L'\0');
        if (size != 0 && ::ExpandEnvironmentStringsW(file.c_str(), &expanded[0], size) != 0)
            file = expanded.substr(0, expanded.find(L'\0'));
    }
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const char kNoProgramFoundText[] = "No file that this path can name exists, so where its program ends is unknown.";
const char kNotFixableText[] = "Only an unquoted path and a host outside the Program Files folder can be fixed here.";

std::string BinaryPath(const scm::ScmRecord& config)
{
    const char* path = config.As<QUERY_SERVICE_CONFIGA>().lpBinaryPathName;
    return path ? path : "";
}

// A descriptor as read, kept apart from what it means for one service.
struct Descriptor {
    DWORD error = ERROR_SUCCESS;
    ParsedDescriptor parsed;
};

struct Verdict {
    DWORD error = ERROR_SUCCESS;
    WriteAccess access;
};

// The text of a REG_SZ or REG_EXPAND_SZ value as stored; ERROR_FILE_NOT_FOUND
// when there is no such value, ERROR_INVALID_DATA for another type.
LONG QueryText(HKEY key, const char* name, std::string* text)
{
    DWORD type = 0;
    DWORD size = 0;
    LONG result = platform::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS)
        return result;
    std::vector<BYTE> data(size + 1);
    result = platform::RegQueryValueExA(key, name, nullptr, &type, data.data(), &size);
    if (result == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ)
        result = ERROR_INVALID_DATA;
    if (result != ERROR_SUCCESS)
        return result;
    text->assign(reinterpret_cast<const char*>(data.data()),
                 strnlen(reinterpret_cast<const char*>(data.data()), std::min<size_t>(size, data.size())));
    return ERROR_SUCCESS;
}

Descriptor ReadNamedDescriptor(const std::string& name, SE_OBJECT_TYPE type)
{
    Descriptor read;
    platform::SecurityDescriptor descriptor;
    read.error =
        platform::GetNamedSecurityInfoA(name.c_str(), type, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, nullptr, nullptr, descriptor.put());
    if (read.error != ERROR_SUCCESS)
        return read;
    if (!::IsValidSecurityDescriptor(descriptor.get()) ||
        !ParseDescriptor(static_cast<const uint8_t*>(descriptor.get()), ::GetSecurityDescriptorLength(descriptor.get()),
                         &read.parsed))
        read.error = ERROR_INVALID_SECURITY_DESCR;
    return read;
}

// The audit of one pass: folder descriptors are shared by the services that
// live in the same folders, and what is known of an account by every check.
class Auditor
{
  public:
    explicit Auditor(Report& report) : m_report(report)
    {
        char root[MAX_PATH] = {};
        const UINT length = ::GetSystemWindowsDirectoryA(root, MAX_PATH);
        m_systemRoot.assign(root, length < MAX_PATH ? length : 0);
        m_programFiles = hosted::ProgramFilesFolder();
        m_isAdministrator = [this](const std::string& sid) { return IsAdministratorSid(sid); };
    }

    void AuditService(SC_HANDLE scManager, const std::string& name, scm::ScmRecord& record);
    // The hosted program's rows, with the folders of its output files.
    void AuditHostedPaths(const std::string& name);

  private:
    void Add(Row row) { m_report.rows.push_back(std::move(row)); }
    Row MakeRow(const std::string& service, Finding finding, const std::string& path) const
    {
        Row row;
        row.service = service;
        row.finding = finding;
        row.path = path;
        row.account = m_account;
        row.severity = SeverityOf(finding, m_system, false, m_administrator);
        return row;
    }
    void NotReadable(const std::string& service, const std::string& path, DWORD error)
    {
        Row row = MakeRow(service, Finding::NotReadable, path);
        row.reason = Reason(error);
        Add(std::move(row));
    }
    void AddWritable(const std::string& service, Finding finding, const std::string& path, const WriteAccess& access)
    {
        Row row = MakeRow(service, finding, path);
        row.who = JoinNames(Names(access.writers));
        Add(std::move(row));
    }

    bool IsAdministratorSid(const std::string& sid);
    // Whether the service's account is a user account in Administrators.
    bool IsAdministratorAccountName(const std::string& account);
    std::string NameOf(const std::string& sid);
    std::vector<std::string> Names(const std::vector<std::string>& sids);

    Verdict Judge(const Descriptor& read, ACCESS_MASK rights, const GenericMapping& mapping);
    // The verdict of the folder, or of the nearest folder above it that
    // exists (there a user would create what is missing); `where` gets it.
    Verdict FolderVerdict(const std::string& folder, std::string* where);
    void CheckFolder(const std::string& service, const std::string& folder);
    void CheckProgramFile(const std::string& service, const std::string& file);
    void CheckUnquoted(const std::string& service, const std::string& imagePath, const scm::CommandLine& line);
    void CheckHostedApplication(const std::string& service, bool withLogFolders = false);
    void CheckHostLocation(const std::string& service, const scm::CommandLine& line);
    void CheckServiceDll(const std::string& service);
    void CheckServiceKeys(const std::string& service);
    void CheckServiceObject(SC_HANDLE scManager, const std::string& service);
    void CheckHardenable(const std::string& service, DWORD type, const std::string& imagePath,
                         const scm::CommandLine& line);

    Report& m_report;
    std::string m_systemRoot;
    std::string m_programFiles;
    std::map<std::string, Descriptor> m_folders;
    std::map<std::string, bool> m_administratorAccounts; // by SID
    std::map<std::string, std::string> m_names;          // by SID
    std::map<std::string, bool> m_administratorNames;    // by account name, lower case
    IsAdministrator m_isAdministrator;
    // Of the service being audited.
    std::string m_account;
    std::string m_serviceSid;
    bool m_system = true;
    bool m_administrator = false;
};

bool Auditor::IsAdministratorSid(const std::string& sid)
{
    if (IsWellKnownAdministrator(sid) || sid == m_serviceSid)
        return true;
    const auto known = m_administratorAccounts.find(sid);
    if (known != m_administratorAccounts.end())
        return known->second;
    const bool administrator = IsAdministratorAccount(sid);
    m_administratorAccounts.emplace(sid, administrator);
    return administrator;
}

bool Auditor::IsAdministratorAccountName(const std::string& account)
{
    const std::string key = LowerCopy(account);
    const auto known = m_administratorNames.find(key);
    if (known != m_administratorNames.end())
        return known->second;
    // The service manager keeps a local account as ".\name", which the lookup does not read.
    const std::string name = key.compare(0, 2, ".\\") == 0 ? account.substr(2) : account;
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD sidSize = static_cast<DWORD>(sid.size());
    char domain[256] = {};
    DWORD domainSize = sizeof(domain);
    SID_NAME_USE use = SidTypeUnknown;
    bool administrator = false;
    char* text = nullptr;
    if (platform::LookupAccountNameA(nullptr, name.c_str(), sid.data(), &sidSize, domain, &domainSize, &use) &&
        use == SidTypeUser && ::ConvertSidToStringSidA(sid.data(), &text)) {
        const base::LocalMemory owned(text);
        administrator = IsAdministratorSid(text);
    }
    m_administratorNames.emplace(key, administrator);
    return administrator;
}

} // namespace

// A user account that belongs to Administrators, directly or through other
// groups. Anything that cannot be looked up is not an administrator.
bool IsAdministratorAccount(const std::string& sid)
{
    PSID binary = nullptr;
    if (!::ConvertStringSidToSidA(sid.c_str(), &binary))
        return false;
    const base::LocalMemory owned(binary);
    char name[256] = {}, domain[256] = {};
    DWORD nameSize = sizeof(name), domainSize = sizeof(domain);
    SID_NAME_USE use = SidTypeUnknown;
    if (!platform::LookupAccountSidA(nullptr, binary, name, &nameSize, domain, &domainSize, &use) || use != SidTypeUser)
        return false;

    PSID administrators = nullptr;
    if (!::ConvertStringSidToSidA("S-1-5-32-544", &administrators))
        return false;
    const base::LocalMemory ownedAdministrators(administrators);
    char groupName[256] = {}, groupDomain[256] = {};
    nameSize = sizeof(groupName);
    domainSize = sizeof(groupDomain);
    if (!platform::LookupAccountSidA(nullptr, administrators, groupName, &nameSize, groupDomain, &domainSize, &use))
        return false;

    const std::string account = domain[0] ? std::string(domain) + "\\" + name : std::string(name);
    const std::wstring wideAccount = Widen(account);
    LPBYTE buffer = nullptr;
    DWORD read = 0, total = 0;
    const DWORD status = platform::NetUserGetLocalGroups(nullptr, wideAccount.c_str(), 0, LG_INCLUDE_INDIRECT, &buffer,
                                                         MAX_PREFERRED_LENGTH, &read, &total);
    const platform::NetBuffer groups(buffer);
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
        return false;
    const std::wstring wideGroup = Widen(groupName);
    const auto* entries = reinterpret_cast<const LOCALGROUP_USERS_INFO_0*>(buffer);
    for (DWORD i = 0; entries && i < read; ++i) {
        if (entries[i].lgrui0_name && ::lstrcmpiW(entries[i].lgrui0_name, wideGroup.c_str()) == 0)
            return true;
    }
    return false;
}

bool IsMachineAdministrator(const std::string& sid)
{
    return IsWellKnownAdministrator(sid) || IsAdministratorAccount(sid);
}

namespace
{

std::string Auditor::NameOf(const std::string& sid)
{
    if (const char* name = WellKnownSidName(sid))
        return name;
    const auto known = m_names.find(sid);
    if (known != m_names.end())
        return known->second;
    std::string shown = sid;
    PSID binary = nullptr;
    if (::ConvertStringSidToSidA(sid.c_str(), &binary)) {
        const base::LocalMemory owned(binary);
        char name[256] = {}, domain[256] = {};
        DWORD nameSize = sizeof(name), domainSize = sizeof(domain);
        SID_NAME_USE use = SidTypeUnknown;
        if (platform::LookupAccountSidA(nullptr, binary, name, &nameSize, domain, &domainSize, &use))
            shown = domain[0] ? std::string(domain) + "\\" + name : std::string(name);
    }
    m_names.emplace(sid, shown);
    return shown;
}

std::vector<std::string> Auditor::Names(const std::vector<std::string>& sids)
{
    std::vector<std::string> names;
    for (const std::string& sid : sids)
        names.push_back(NameOf(sid));
    return names;
}

Verdict Auditor::Judge(const Descriptor& read, ACCESS_MASK rights, const GenericMapping& mapping)
{
    Verdict verdict;
    verdict.error = read.error;
    if (read.error == ERROR_SUCCESS)
        verdict.access = CheckWriteAccess(read.parsed, rights, mapping, m_isAdministrator);
    return verdict;
}

Verdict Auditor::FolderVerdict(const std::string& folder, std::string* where)
{
    std::string current = folder;
    for (;;) {
        const std::string key = LowerCopy(current);
        auto found = m_folders.find(key);
        if (found == m_folders.end())
            found = m_folders.emplace(key, ReadNamedDescriptor(current, SE_FILE_OBJECT)).first;
        const std::string parent = FolderOf(current);
        if (!IsMissing(found->second.error) || parent.empty() || parent == current) {
            *where = current;
            return Judge(found->second, kFolderWriteRights, kFileGenericMapping);
        }
        current = parent;
    }
}

void Auditor::CheckFolder(const std::string& service, const std::string& folder)
{
    std::string where;
    const Verdict verdict = FolderVerdict(folder, &where);
    if (verdict.error != ERROR_SUCCESS)
        NotReadable(service, where, verdict.error);
    else if (verdict.access.granted & kFolderWriteRights)
        AddWritable(service, Finding::WritableFolder, where, verdict.access);
}

void Auditor::CheckProgramFile(const std::string& service, const std::string& written)
{
    const std::string file = Expand(written);
    if (file.empty()) {
        Add(MakeRow(service, Finding::MissingExecutable, written));
        return;
    }
    const Verdict verdict = Judge(ReadNamedDescriptor(file, SE_FILE_OBJECT), kFileWriteRights, kFileGenericMapping);
    if (IsMissing(verdict.error))
        Add(MakeRow(service, Finding::MissingExecutable, file));
    else if (verdict.error != ERROR_SUCCESS)
        NotReadable(service, file, verdict.error);
    else if (verdict.access.granted & kFileWriteRights)
        AddWritable(service, Finding::WritableExecutable, file, verdict.access);

    const std::string folder = FolderOf(file);
    if (!folder.empty())
        CheckFolder(service, folder);
}

void Auditor::CheckUnquoted(const std::string& service, const std::string& imagePath, const scm::CommandLine& line)
{
    if (line.quoted || line.triedFirst.empty())
        return;
    // Worse when a user can put a file where Windows looks first, or one
    // already lies there.
    bool exposed = false;
    std::vector<std::string> who;
    for (const std::string& tried : line.triedFirst) {
        const std::string file = Expand(tried);
        if (scm::IsExistingFile(file.c_str()))
            exposed = true;
        const std::string folder = FolderOf(file);
        if (folder.empty())
            continue;
        std::string where;
        const Verdict verdict = FolderVerdict(folder, &where);
        if (verdict.error != ERROR_SUCCESS) {
            NotReadable(service, where, verdict.error);
        } else if (verdict.access.granted & (FILE_ADD_FILE | WRITE_DAC | WRITE_OWNER)) {
            exposed = true;
            for (const std::string& name : Names(verdict.access.writers)) {
                if (std::find(who.begin(), who.end(), name) == who.end())
                    who.push_back(name);
            }
        }
    }
    Row row = MakeRow(service, Finding::UnquotedPath, imagePath);
    row.severity = SeverityOf(Finding::UnquotedPath, m_system, exposed);
    row.who = JoinNames(who);
    Add(std::move(row));
}

// The program the host runs, its folder and its working folder; for a batch
// file (run by the command interpreter) the batch file as well.
void Auditor::CheckHostedApplication(const std::string& service, bool withLogFolders)
{
    const std::string keyName = hosted::ParametersKeyPath(service);
    platform::RegKey key;
    const LONG opened = platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, key.put());
    if (opened == ERROR_FILE_NOT_FOUND)
        return; // hosting nothing yet
    if (opened != ERROR_SUCCESS) {
        NotReadable(service, "HKLM\\" + keyName, static_cast<DWORD>(opened));
        return;
    }
    std::string application, parameters, directory, output, errors;
    const struct {
        const char* name;
        std::string* text;
        bool log;
    } values[] = {
        {hosted::kApplication, &application, false}, {hosted::kAppParameters, &parameters, false},
        {hosted::kAppDirectory, &directory, false},  {hosted::kAppStdout, &output, true},
        {hosted::kAppStderr, &errors, true},
    };
    for (const auto& value : values) {
        if (value.log && !withLogFolders)
            continue;
        const LONG result = QueryText(key.get(), value.name, value.text);
        if (result == ERROR_FILE_NOT_FOUND)
            continue;
        if (result != ERROR_SUCCESS) {
            NotReadable(service, "HKLM\\" + keyName + "\\" + value.name, static_cast<DWORD>(result));
            return;
        }
    }
    if (application.empty())
        return;

    const scm::CommandLine program = scm::ParseCommandLine(application, scm::kScmCommandLine, ExistsExpanded);
    CheckUnquoted(service, application, program);
    // %ComSpec% names cmd.exe once expanded; read as a command line it would gain ".exe".
    CheckProgramFile(service, LowerCopy(application) == "%comspec%" ? application : program.file);
    const std::string command = InterpreterCommand(application, parameters);
    if (!command.empty()) {
        const scm::CommandLine batch = scm::ParseCommandLine(command, scm::kScmCommandLine, ExistsExpanded);
        CheckUnquoted(service, parameters, batch);
        CheckProgramFile(service, batch.file);
    }
    if (!directory.empty())
        CheckFolder(service, Expand(directory));
    // Whoever may write where the host (as Local System) writes its output
    // may put a link there in place of the file.
    if (withLogFolders) {
        for (const std::string* file : {&output, &errors}) {
            const std::string folder = FolderOf(Expand(*file));
            if (!folder.empty() && file->compare(0, 4, "\\\\.\\") != 0)
                CheckFolder(service, folder);
        }
    }
}

// Services installed before every host ran from the Program Files folder may
// run one from a folder their users write. Said only when that folder is known.
void Auditor::CheckHostLocation(const std::string& service, const scm::CommandLine& line)
{
    const std::string host = Expand(line.file);
    if (!m_programFiles.empty() && !hosted::IsInSafeHostFolder(host, m_programFiles))
        Add(MakeRow(service, Finding::HostOutsideProgramFiles, host));
}

void Auditor::AuditHostedPaths(const std::string& name)
{
    m_account.clear();
    m_system = true;
    m_administrator = false;
    m_serviceSid = ServiceSid(name);
    CheckHostedApplication(name, true);
}

// A service of a shared svchost runs the DLL its ServiceDll names, kept under
// Parameters or, on older systems, the service key itself.
void Auditor::CheckServiceDll(const std::string& service)
{
    for (const std::string& keyName : {hosted::ParametersKeyPath(service), scm::ServiceKeyPath(service)}) {
        platform::RegKey key;
        LONG result = platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, key.put());
        if (result == ERROR_FILE_NOT_FOUND)
            continue;
        if (result != ERROR_SUCCESS) {
            NotReadable(service, "HKLM\\" + keyName, static_cast<DWORD>(result));
            return;
        }
        std::string dll;
        result = QueryText(key.get(), "ServiceDll", &dll);
        if (result == ERROR_FILE_NOT_FOUND)
            continue;
        if (result != ERROR_SUCCESS) {
            NotReadable(service, "HKLM\\" + keyName + "\\ServiceDll", static_cast<DWORD>(result));
            return;
        }
        if (!dll.empty())
            CheckProgramFile(service, dll);
        return;
    }
}

// Whoever may set the service's values may point it at another program.
void Auditor::CheckServiceKeys(const std::string& service)
{
    for (const std::string& keyName : {scm::ServiceKeyPath(service), hosted::ParametersKeyPath(service)}) {
        const Descriptor read = ReadNamedDescriptor("MACHINE\\" + keyName, SE_REGISTRY_KEY);
        if (IsMissing(read.error))
            continue;
        const Verdict verdict = Judge(read, kKeyWriteRights, kKeyGenericMapping);
        if (verdict.error != ERROR_SUCCESS)
            NotReadable(service, "HKLM\\" + keyName, verdict.error);
        else if (verdict.access.granted & kKeyWriteRights)
            AddWritable(service, Finding::WritableServiceKey, "HKLM\\" + keyName, verdict.access);
    }
}

// Read where the system lets this account read it (a protected service
// refuses READ_CONTROL even to administrators): then nothing is said. Wine's
// service manager answers an empty DACL for every service, which grants
// nothing, so under Wine this finds nothing.
void Auditor::CheckServiceObject(SC_HANDLE scManager, const std::string& service)
{
    const platform::ScHandle handle = scm::OpenNamedService(scManager, service, READ_CONTROL);
    if (!handle)
        return;
    std::vector<BYTE> descriptor;
    if (scm::QueryObjectSecurity(handle.get(), DACL_SECURITY_INFORMATION, &descriptor) != ERROR_SUCCESS)
        return;
    ParsedDescriptor parsed;
    if (!::IsValidSecurityDescriptor(descriptor.data()) ||
        !ParseDescriptor(descriptor.data(),
                         std::min<size_t>(descriptor.size(), ::GetSecurityDescriptorLength(descriptor.data())),
                         &parsed))
        return;
    const WriteAccess access = CheckWriteAccess(parsed, kServiceWriteRights, kServiceGenericMapping, m_isAdministrator);
    if (access.granted & kServiceWriteRights)
        AddWritable(service, Finding::WeakServicePermissions, service, access);
}

// Local System where its own account would do: what korvaldc harden moves,
// so that Windows' own services, and those harden refuses, get no row.
void Auditor::CheckHardenable(const std::string& service, DWORD type, const std::string& imagePath,
                              const scm::CommandLine& line)
{
    if (!m_system || !ExistsExpanded(line.file.c_str()))
        return;
    HardenFacts facts;
    facts.name = service;
    facts.serviceType = type;
    facts.account = m_account;
    facts.programFile = Expand(line.file);
    facts.programOnNetwork = IsNetworkPath(facts.programFile);
    facts.programUnderWindows = IsUnderFolder(facts.programFile, m_systemRoot);
    facts.hostOutsideProgramFiles = scm::IsHostedCommandLine(line) && !m_programFiles.empty() &&
                                    !hosted::IsInSafeHostFolder(facts.programFile, m_programFiles);
    if (HardenRefusal(facts).empty())
        Add(MakeRow(service, Finding::RunsAsLocalSystem, imagePath));
}

void Auditor::AuditService(SC_HANDLE scManager, const std::string& name, scm::ScmRecord& record)
{
    m_account.clear();
    m_system = true;
    m_administrator = false;
    m_serviceSid = ServiceSid(name);
    const platform::ScHandle service = scm::OpenNamedService(scManager, name, kAuditServiceAccess);
    if (!service) {
        const DWORD error = ::GetLastError();
        NotReadable(name, std::string(), error);
        return;
    }
    const DWORD error = scm::QueryConfig(service.get(), &record);
    if (error != ERROR_SUCCESS) {
        NotReadable(name, std::string(), error);
        return;
    }
    const auto& config = record.As<QUERY_SERVICE_CONFIGA>();
    ++m_report.servicesRead;

    const DWORD type = config.dwServiceType;
    const std::string imagePath = BinaryPath(record);
    m_account = config.lpServiceStartName ? config.lpServiceStartName : "";
    m_system = RunsAsSystem(type, m_account);
    m_administrator = !m_system && IsAdministratorAccountName(m_account);

    CheckServiceKeys(name);
    CheckServiceObject(scManager, name);
    if (!scm::HasWin32ServiceBit(type)) {
        CheckProgramFile(name, DriverFileOf(imagePath, name, m_systemRoot));
        return;
    }

    const scm::CommandLine line = scm::ParseCommandLine(imagePath, scm::kScmCommandLine, ExistsExpanded);
    CheckUnquoted(name, imagePath, line);
    if ((type & SERVICE_INTERACTIVE_PROCESS) && m_system)
        Add(MakeRow(name, Finding::InteractiveSystem, imagePath));
    CheckHardenable(name, type, imagePath, line);
    CheckProgramFile(name, line.file);
    if (scm::IsHostedCommandLine(line)) {
        CheckHostLocation(name, line);
        CheckHostedApplication(name);
    }
    if (LowerCopy(FileNameOf(line.file)) == "svchost.exe")
        CheckServiceDll(name);
}

// One row per service, finding and path: a hosted program beside its host
// shares the host's folder.
void RemoveRepeats(std::vector<Row>& rows)
{
    std::set<std::tuple<std::string, Finding, std::string>> seen;
    rows.erase(
        std::remove_if(rows.begin(), rows.end(),
                       [&](const Row& row) {
                           return !seen.insert(std::make_tuple(row.service, row.finding, LowerCopy(row.path))).second;
                       }),
        rows.end());
}

} // namespace

Report RunAudit()
{
    Report report;
    const platform::ScHandle scManager = scm::OpenServiceManager(kAuditScmAccess);
    std::vector<scm::ServiceEntry> services;
    if (!scManager)
        report.listError = ::GetLastError();
    else
        report.listError = scm::EnumerateServices(scManager.get(), SERVICE_WIN32 | SERVICE_DRIVER, &services);
    if (report.listError != ERROR_SUCCESS) {
        report.listReason = Reason(report.listError);
        return report;
    }

    Auditor auditor(report);
    scm::ScmRecord record;
    for (const scm::ServiceEntry& service : services)
        auditor.AuditService(scManager.get(), service.name, record);
    RemoveRepeats(report.rows);
    SortRows(report.rows);
    return report;
}

std::vector<Row> WritableHostedPaths(const std::string& service)
{
    Report report;
    Auditor auditor(report);
    auditor.AuditHostedPaths(service);
    std::vector<Row> rows;
    for (Row& row : report.rows) {
        if (row.finding == Finding::WritableExecutable || row.finding == Finding::WritableFolder)
            rows.push_back(std::move(row));
    }
    RemoveRepeats(rows);
    return rows;
}

FixResult QuoteServicePath(const std::string& name)
{
    FixResult result;
    const platform::ScHandle scManager = scm::OpenServiceManager(kFixScmAccess);
    if (!scManager) {
        result.error = ::GetLastError();
        return result;
    }
    const platform::ScHandle service = scm::OpenNamedService(scManager.get(), name, kFixServiceAccess);
    if (!service) {
        result.error = ::GetLastError();
        return result;
    }
    scm::ScmRecord config;
    result.error = scm::QueryConfigW(service.get(), &config);
    if (result.error != ERROR_SUCCESS)
        return result;
    // The Fix reads the wide path as UTF-8, which keeps every character and
    // leaves blanks and quotes where the parser looks for them.
    const std::string imagePath = base::WideToUtf8(WideBinaryPath(config));
    result.path = AnsiFromWide(WideBinaryPath(config));
    const DWORD type = config.As<QUERY_SERVICE_CONFIGW>().dwServiceType;

    // Read again now: the row may be older than the configuration.
    const scm::CommandLine line = scm::ParseCommandLine(imagePath, scm::kScmCommandLine, ExistsExpandedUtf8);
    if (!scm::HasWin32ServiceBit(type) || line.quoted || line.triedFirst.empty())
        return result;

    const scm::ProgramQuoting quoting = scm::QuoteProgram(imagePath, ExistsExpandedUtf8);
    if (!quoting.found) {
        result.refusal = kNoProgramFoundText;
        return result;
    }
    if (quoting.command == imagePath) {
        result.refusal = "Windows runs " + AnsiFromWide(base::Utf8ToWide(quoting.file)) +
                         ", the first file this path can name: quotes cannot change that.";
        return result;
    }
    const std::wstring quoted = base::Utf8ToWide(quoting.command);
    if (!platform::ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                        quoted.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        result.error = ::GetLastError();
        return result;
    }
    result.changed = true;
    result.error = scm::QueryConfigW(service.get(), &config);
    if (result.error != ERROR_SUCCESS)
        return result;
    result.path = AnsiFromWide(WideBinaryPath(config));
    return result;
}

FixResult MoveHostToProgramFiles(const std::string& name)
{
    FixResult result;
    const platform::ScHandle scManager = scm::OpenServiceManager(kFixScmAccess);
    if (!scManager) {
        result.error = ::GetLastError();
        return result;
    }
    const platform::ScHandle service = scm::OpenNamedService(scManager.get(), name, kFixServiceAccess);
    if (!service) {
        result.error = ::GetLastError();
        return result;
    }
    scm::ScmRecord config;
    result.error = scm::QueryConfig(service.get(), &config);
    if (result.error != ERROR_SUCCESS)
        return result;
    const std::string former = BinaryPath(config);
    result.path = former;
    // Read again now: the row may be older than the configuration.
    const scm::CommandLine line = scm::ParseCommandLine(former, scm::kScmCommandLine, ExistsExpanded);
    const std::string programFiles = hosted::ProgramFilesFolder();
    if (!scm::HasWin32ServiceBit(config.As<QUERY_SERVICE_CONFIGA>().dwServiceType) || !scm::IsHostedCommandLine(line) ||
        (!programFiles.empty() && hosted::IsInSafeHostFolder(Expand(line.file), programFiles)))
        return result;

    // The install's rules: this program's korvaldc.exe, put there as an install puts it.
    hosted::HostedInstallResult hosting = hosted::PrepareHost(hosted::HostProgramPath());
    if (hosting.step == hosted::HostedInstallStep::HostInUse) {
        result.refusal = hosting.host.host +
                         " is another version of korvaldc.exe, run by services that are not "
                         "stopped: " +
                         JoinNames(hosting.host.users) + ". Stop them and fix again.";
        return result;
    }
    if (hosting.step != hosted::HostedInstallStep::Done) {
        result.error = hosting.error;
        return result;
    }
    const auto pointAt = [&service](const std::string& path) {
        return platform::ChangeServiceConfigA(service.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                              path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    };
    if (!pointAt(hosted::HostedImagePath(hosting.host.host))) {
        result.error = ::GetLastError();
        return result;
    }
    hosted::FinishHostedService(name, &hosting);
    if (hosting.step != hosted::HostedInstallStep::Done) {
        pointAt(former);
        result.error = hosting.error;
        return result;
    }
    result.changed = true;
    result.error = scm::QueryConfig(service.get(), &config);
    if (result.error == ERROR_SUCCESS)
        result.path = BinaryPath(config);
    return result;
}

FixResult FixRow(const Row& row)
{
    switch (row.finding) {
    case Finding::UnquotedPath: return QuoteServicePath(row.service);
    case Finding::HostOutsideProgramFiles: return MoveHostToProgramFiles(row.service);
    default: break;
    }
    FixResult result;
    result.refusal = kNotFixableText;
    return result;
}

std::string FixFailureText(const FixResult& result)
{
    return result.error != ERROR_SUCCESS ? Reason(result.error) : result.refusal;
}

std::string ListErrorText(const Report& report)
{
    return "The services could not be listed: " + report.listReason;
}

} // namespace audit
