#include "services/audit/Audit.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>

#include "framework/SystemMessage.h"
#include "platform/Registry.h"
#include "platform/Scm.h"
#include "platform/Security.h"
#include "services/scm/CommandLine.h"
#include "services/hosting/HostedSettings.h"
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
    return IsExistingFile(Expand(path).c_str());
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

std::wstring WideBinaryPath(const ScmRecord& config)
{
    const wchar_t* path = config.As<QUERY_SERVICE_CONFIGW>().lpBinaryPathName;
    return path ? path : L"";
}

// The Fix reads the wide path as UTF-8, which keeps every character and
// leaves blanks and quotes where the parser looks for them.
std::string Utf8FromWide(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], size, nullptr, nullptr);
    return narrow;
}

std::wstring WideFromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    return wide;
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
    std::wstring file = WideFromUtf8(path);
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
const char kNotFixableText[] = "Only an unquoted path can be fixed here.";

std::string BinaryPath(const ScmRecord& config)
{
    const char* path = config.As<QUERY_SERVICE_CONFIGA>().lpBinaryPathName;
    return path ? path : "";
}

struct Verdict {
    DWORD error = ERROR_SUCCESS;
    Access access;
};

// The audit of one pass: folder verdicts are shared by the services that
// live in the same folders.
class Auditor
{
  public:
    explicit Auditor(Report& report) : m_report(report)
    {
        char root[MAX_PATH] = {};
        const UINT length = ::GetSystemWindowsDirectoryA(root, MAX_PATH);
        m_systemRoot.assign(root, length < MAX_PATH ? length : 0);
    }

    void AuditService(SC_HANDLE scManager, const std::string& name, ScmRecord& record);

  private:
    void Add(Row row) { m_report.rows.push_back(std::move(row)); }
    Row MakeRow(const std::string& service, Finding finding, const std::string& path) const
    {
        Row row;
        row.service = service;
        row.finding = finding;
        row.path = path;
        row.account = m_account;
        row.severity = SeverityOf(finding, m_system, false);
        return row;
    }
    void NotReadable(const std::string& service, const std::string& path, DWORD error)
    {
        Row row = MakeRow(service, Finding::NotReadable, path);
        row.reason = Reason(error);
        Add(std::move(row));
    }

    Verdict ReadDescriptor(const std::string& path, ACCESS_MASK rights);
    // The verdict of the folder, or of the nearest folder above it that
    // exists (there a user would create what is missing); `where` gets it.
    const Verdict& FolderVerdict(const std::string& folder, std::string* where);
    void CheckProgramFile(const std::string& service, const std::string& file);
    void CheckUnquoted(const std::string& service, const std::string& imagePath, const CommandLine& line);
    void CheckHostedApplication(const std::string& service);

    Report& m_report;
    std::string m_systemRoot;
    std::map<std::string, Verdict> m_folders;
    // Of the service being audited.
    std::string m_account;
    bool m_system = true;
};

Verdict Auditor::ReadDescriptor(const std::string& path, ACCESS_MASK rights)
{
    Verdict verdict;
    platform::SecurityDescriptor descriptor;
    verdict.error = platform::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                                    nullptr, nullptr, nullptr, descriptor.put());
    if (verdict.error != ERROR_SUCCESS)
        return verdict;
    verdict.access = CheckNonAdminAccess(descriptor.get(), rights);
    if (!verdict.access.readable)
        verdict.error = ERROR_INVALID_SECURITY_DESCR;
    return verdict;
}

const Verdict& Auditor::FolderVerdict(const std::string& folder, std::string* where)
{
    std::string current = folder;
    for (;;) {
        const std::string key = LowerCopy(current);
        auto found = m_folders.find(key);
        if (found == m_folders.end())
            found = m_folders.emplace(key, ReadDescriptor(current, kFolderWriteRights)).first;
        const std::string parent = FolderOf(current);
        if (!IsMissing(found->second.error) || parent.empty() || parent == current) {
            *where = current;
            return found->second;
        }
        current = parent;
    }
}

void Auditor::CheckProgramFile(const std::string& service, const std::string& written)
{
    const std::string file = Expand(written);
    if (file.empty()) {
        Add(MakeRow(service, Finding::MissingExecutable, written));
        return;
    }
    const Verdict verdict = ReadDescriptor(file, kFileWriteRights);
    if (IsMissing(verdict.error)) {
        Add(MakeRow(service, Finding::MissingExecutable, file));
    } else if (verdict.error != ERROR_SUCCESS) {
        NotReadable(service, file, verdict.error);
    } else if (Grants(verdict.access, kFileWriteRights)) {
        Row row = MakeRow(service, Finding::WritableExecutable, file);
        row.who = JoinNames(verdict.access.who);
        Add(std::move(row));
    }

    const std::string folder = FolderOf(file);
    if (folder.empty())
        return;
    std::string where;
    const Verdict& folderVerdict = FolderVerdict(folder, &where);
    if (folderVerdict.error != ERROR_SUCCESS) {
        NotReadable(service, where, folderVerdict.error);
    } else if (Grants(folderVerdict.access, kFolderWriteRights)) {
        Row row = MakeRow(service, Finding::WritableFolder, where);
        row.who = JoinNames(folderVerdict.access.who);
        Add(std::move(row));
    }
}

void Auditor::CheckUnquoted(const std::string& service, const std::string& imagePath, const CommandLine& line)
{
    if (line.quoted || line.triedFirst.empty())
        return;
    // Worse when a user can put a file where Windows looks first, or one
    // already lies there.
    bool exposed = false;
    std::vector<std::string> who;
    for (const std::string& tried : line.triedFirst) {
        const std::string file = Expand(tried);
        if (IsExistingFile(file.c_str()))
            exposed = true;
        const std::string folder = FolderOf(file);
        if (folder.empty())
            continue;
        std::string where;
        const Verdict& verdict = FolderVerdict(folder, &where);
        if (verdict.error != ERROR_SUCCESS) {
            NotReadable(service, where, verdict.error);
        } else if (verdict.access.granted & (FILE_ADD_FILE | WRITE_DAC | WRITE_OWNER)) {
            exposed = true;
            for (const std::string& name : verdict.access.who) {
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

void Auditor::CheckHostedApplication(const std::string& service)
{
    const std::string keyName = hosted::ParametersKeyPath(service);
    platform::RegKey key;
    LONG result = platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, key.put());
    if (result == ERROR_FILE_NOT_FOUND)
        return; // hosting nothing yet
    if (result != ERROR_SUCCESS) {
        NotReadable(service, "HKLM\\" + keyName, static_cast<DWORD>(result));
        return;
    }
    DWORD type = 0;
    DWORD size = 0;
    result = platform::RegQueryValueExA(key.get(), "Application", nullptr, &type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND)
        return;
    std::vector<BYTE> data(size + 1);
    if (result == ERROR_SUCCESS)
        result = platform::RegQueryValueExA(key.get(), "Application", nullptr, &type, data.data(), &size);
    if (result == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ)
        result = ERROR_INVALID_DATA;
    if (result != ERROR_SUCCESS) {
        NotReadable(service, "HKLM\\" + keyName + "\\Application", static_cast<DWORD>(result));
        return;
    }
    const std::string application(
        reinterpret_cast<const char*>(data.data()),
        strnlen(reinterpret_cast<const char*>(data.data()), std::min<size_t>(size, data.size())));
    if (application.empty())
        return;
    CheckProgramFile(service, ParseCommandLine(application, kScmCommandLine, ExistsExpanded).file);
}

void Auditor::AuditService(SC_HANDLE scManager, const std::string& name, ScmRecord& record)
{
    m_account.clear();
    m_system = true;
    const platform::ScHandle service = OpenNamedService(scManager, name, kAuditServiceAccess);
    if (!service) {
        const DWORD error = ::GetLastError();
        NotReadable(name, std::string(), error);
        return;
    }
    const DWORD error = QueryConfig(service.get(), &record);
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

    if (!HasWin32ServiceBit(type)) {
        // A driver without a path loads from the drivers folder by its name.
        const std::string path =
            imagePath.empty() ? "System32\\drivers\\" + name + ".sys" : DriverFilePath(imagePath, m_systemRoot);
        CheckProgramFile(name, path);
        return;
    }

    const CommandLine line = ParseCommandLine(imagePath, kScmCommandLine, ExistsExpanded);
    CheckUnquoted(name, imagePath, line);
    if ((type & SERVICE_INTERACTIVE_PROCESS) && m_system)
        Add(MakeRow(name, Finding::InteractiveSystem, imagePath));
    CheckProgramFile(name, line.file);
    if (IsHostedCommandLine(line))
        CheckHostedApplication(name);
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
    const platform::ScHandle scManager = OpenServiceManager(kAuditScmAccess);
    std::vector<ServiceEntry> services;
    if (!scManager)
        report.listError = ::GetLastError();
    else
        report.listError = EnumerateServices(scManager.get(), SERVICE_WIN32 | SERVICE_DRIVER, &services);
    if (report.listError != ERROR_SUCCESS) {
        report.listReason = Reason(report.listError);
        return report;
    }

    Auditor auditor(report);
    ScmRecord record;
    for (const ServiceEntry& service : services)
        auditor.AuditService(scManager.get(), service.name, record);
    RemoveRepeats(report.rows);
    SortRows(report.rows);
    return report;
}

FixResult QuoteServicePath(const std::string& name)
{
    FixResult result;
    const platform::ScHandle scManager = OpenServiceManager(kFixScmAccess);
    if (!scManager) {
        result.error = ::GetLastError();
        return result;
    }
    const platform::ScHandle service = OpenNamedService(scManager.get(), name, kFixServiceAccess);
    if (!service) {
        result.error = ::GetLastError();
        return result;
    }
    ScmRecord config;
    result.error = QueryConfigW(service.get(), &config);
    if (result.error != ERROR_SUCCESS)
        return result;
    const std::string imagePath = Utf8FromWide(WideBinaryPath(config));
    result.path = AnsiFromWide(WideBinaryPath(config));
    const DWORD type = config.As<QUERY_SERVICE_CONFIGW>().dwServiceType;

    // Read again now: the row may be older than the configuration.
    const CommandLine line = ParseCommandLine(imagePath, kScmCommandLine, ExistsExpandedUtf8);
    if (!HasWin32ServiceBit(type) || line.quoted || line.triedFirst.empty())
        return result;

    const ProgramQuoting quoting = QuoteProgram(imagePath, ExistsExpandedUtf8);
    if (!quoting.found) {
        result.refusal = kNoProgramFoundText;
        return result;
    }
    if (quoting.command == imagePath) {
        result.refusal = "Windows runs " + AnsiFromWide(WideFromUtf8(quoting.file)) +
                         ", the first file this path can name: quotes cannot change that.";
        return result;
    }
    const std::wstring quoted = WideFromUtf8(quoting.command);
    if (!platform::ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                        quoted.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        result.error = ::GetLastError();
        return result;
    }
    result.changed = true;
    result.error = QueryConfigW(service.get(), &config);
    if (result.error != ERROR_SUCCESS)
        return result;
    result.path = AnsiFromWide(WideBinaryPath(config));
    return result;
}

FixResult FixRow(const Row& row)
{
    if (!IsFixable(row)) {
        FixResult result;
        result.refusal = kNotFixableText;
        return result;
    }
    return QuoteServicePath(row.service);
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
