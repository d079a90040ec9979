#include <windows.h>

#include <aclapi.h>
#include <commctrl.h>
#include <sddl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audit/AuditDlg.h"
#include "framework/SystemMessage.h"
#include "integration/Harness.h"
#include "integration/WindowRunner.h"
#include "platform/Faults.h"
#include "services/audit/ServiceSid.h"
#include "services/hosting/HostedInstall.h"
#include "support/Files.h"

namespace
{

using audit::Finding;
using audit::Row;
using audit::Severity;

// Gives the file or folder a DACL from SDDL.
void SetDacl(const std::string& path, const char* sddl)
{
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), support::SetFileDacl(path, sddl)) << path;
}

// Administrators and the system may do anything, users only read and run.
const char kAdminsOnly[] = "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;WD)";
// Anyone may write.
const char kWorldWritable[] = "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;WD)";

// A folder tree of the test's own under C:\, removed at the end.
class Tree
{
  public:
    Tree() : m_root("C:\\" + support::UniqueName("KvAudit"))
    {
        ::CreateDirectoryA(m_root.c_str(), nullptr);
        SetDacl(m_root, kAdminsOnly);
    }
    ~Tree()
    {
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            ::DeleteFileA(it->c_str());
        for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
            ::RemoveDirectoryA(it->c_str());
        ::RemoveDirectoryA(m_root.c_str());
    }
    const std::string& root() const { return m_root; }

    std::string Folder(const std::string& relative, const char* sddl = kAdminsOnly)
    {
        const std::string path = m_root + "\\" + relative;
        EXPECT_TRUE(::CreateDirectoryA(path.c_str(), nullptr)) << path;
        SetDacl(path, sddl);
        m_folders.push_back(path);
        return path;
    }
    std::string File(const std::string& relative, const char* sddl = kAdminsOnly)
    {
        const std::string path = m_root + "\\" + relative;
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file) << path;
        ::CloseHandle(file);
        SetDacl(path, sddl);
        m_files.push_back(path);
        return path;
    }

  private:
    std::string m_root;
    std::vector<std::string> m_folders;
    std::vector<std::string> m_files;
};

// A service of the test's own, created straight through advapi32.
class Service
{
  public:
    Service(const std::string& path, DWORD type = SERVICE_WIN32_OWN_PROCESS, const char* account = nullptr)
        : m_name(support::UniqueName("KvAudit"))
    {
        SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE service = ::CreateServiceA(scm, m_name.c_str(), m_name.c_str(), SERVICE_ALL_ACCESS, type,
                                             SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, path.c_str(), nullptr, nullptr,
                                             nullptr, account, account ? "" : nullptr);
        EXPECT_NE(nullptr, service) << "error " << ::GetLastError();
        if (service)
            ::CloseServiceHandle(service);
        ::CloseServiceHandle(scm);
    }
    ~Service() { support::DeleteService(m_name); }
    const std::string& name() const { return m_name; }

  private:
    std::string m_name;
};

// Its rows but the low runs-as-local-system one, which every test service
// running as Local System has (HardenAuditTest looks at it).
std::vector<Row> RowsOf(const audit::Report& report, const std::string& service)
{
    std::vector<Row> rows;
    for (const Row& row : report.rows) {
        if (row.service == service && row.finding != audit::Finding::RunsAsLocalSystem)
            rows.push_back(row);
    }
    return rows;
}

std::string Show(const std::vector<Row>& rows)
{
    std::string text;
    for (const Row& row : rows)
        text += std::string("\n  ") + audit::FindingCode(row.finding) + " " + audit::SeverityName(row.severity) + " " +
                row.path + " [" + row.who + "] " + row.reason;
    return text;
}

const Row* FindRow(const std::vector<Row>& rows, Finding finding)
{
    for (const Row& row : rows) {
        if (row.finding == finding)
            return &row;
    }
    return nullptr;
}

std::string Reason(DWORD error)
{
    std::string text = GetSystemErrorText(error).str();
    while (!text.empty() && isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

class AuditTest : public harness::PlatformTest
{
  protected:
    Tree tree;
};

TEST_F(AuditTest, AProperlyKeptServiceHasNoFindings)
{
    tree.Folder("Acme App");
    const std::string program = tree.File("Acme App\\svc.exe");
    Service quoted("\"" + program + "\" -k run");
    Service plain(tree.File("plain.exe"));
    const audit::Report report = audit::RunAudit();
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), report.listError);
    EXPECT_TRUE(RowsOf(report, quoted.name()).empty()) << Show(RowsOf(report, quoted.name()));
    EXPECT_TRUE(RowsOf(report, plain.name()).empty()) << Show(RowsOf(report, plain.name()));
    EXPECT_GT(report.servicesRead, 2);
}

TEST_F(AuditTest, UnquotedPathIsHighWhereAUserCanPlantTheShorterProgram)
{
    struct Case {
        const char* what;
        const char* rootSddl;
        bool planted;
        Severity severity;
        const char* who;
    } cases[] = {
        {"only administrators write the folder", kAdminsOnly, false, Severity::Medium, ""},
        {"anyone writes the folder", kWorldWritable, false, Severity::High, "Everyone"},
        {"a shorter program already lies there", kAdminsOnly, true, Severity::High, ""},
    };
    tree.Folder("Acme App");
    const std::string program = tree.File("Acme App\\svc.exe");
    for (const Case& c : cases) {
        SetDacl(tree.root(), c.rootSddl);
        std::string planted = tree.root() + "\\Acme.exe";
        if (c.planted)
            tree.File("Acme.exe");
        Service service(program + " -k run");
        const std::vector<Row> rows = RowsOf(audit::RunAudit(), service.name());
        const Row* row = FindRow(rows, Finding::UnquotedPath);
        ASSERT_NE(nullptr, row) << c.what << Show(rows);
        EXPECT_EQ(c.severity, row->severity) << c.what;
        EXPECT_EQ(program + " -k run", row->path) << c.what;
        EXPECT_EQ(c.who, row->who) << c.what;
        EXPECT_EQ(1u, rows.size()) << c.what << Show(rows);
        if (c.planted)
            ::DeleteFileA(planted.c_str());
    }
    SetDacl(tree.root(), kAdminsOnly);
}

TEST_F(AuditTest, WritableProgramIsHighOnlyForLocalSystem)
{
    const std::string program = tree.File("svc.exe", kWorldWritable);
    Service system(program);
    Service other(program, SERVICE_WIN32_OWN_PROCESS, "NT AUTHORITY\\LocalService");
    const audit::Report report = audit::RunAudit();

    const std::vector<Row> systemRows = RowsOf(report, system.name());
    const Row* row = FindRow(systemRows, Finding::WritableExecutable);
    ASSERT_NE(nullptr, row) << Show(systemRows);
    EXPECT_EQ(Severity::High, row->severity);
    EXPECT_EQ(program, row->path);
    EXPECT_EQ("Everyone", row->who);
    EXPECT_EQ("Remove write access for Everyone from " + program, audit::AdviceText(*row));
    EXPECT_EQ(1u, systemRows.size()) << Show(systemRows);

    const std::vector<Row> otherRows = RowsOf(report, other.name());
    row = FindRow(otherRows, Finding::WritableExecutable);
    ASSERT_NE(nullptr, row) << Show(otherRows);
    EXPECT_EQ(Severity::Medium, row->severity);
    EXPECT_EQ("NT AUTHORITY\\LocalService", row->account);
}

// The prefix's user, as the service manager keeps a local account.
std::string CurrentUserAccount()
{
    char name[256] = {};
    DWORD size = sizeof(name);
    EXPECT_TRUE(::GetUserNameA(name, &size));
    return std::string(".\\") + name;
}

// A folder others may write is high for a program that runs with every right:
// Local System's, or an administrator's (under Wine the prefix's user is one).
TEST_F(AuditTest, WritableFolderIsHighForLocalSystemAndAdministrators)
{
    const std::string folder = tree.Folder("open");
    const std::string program = tree.File("open\\svc.exe");
    const std::string administrator = CurrentUserAccount();
    Service system(program);
    Service local(program, SERVICE_WIN32_OWN_PROCESS, "NT AUTHORITY\\LocalService");
    Service admin(program, SERVICE_WIN32_OWN_PROCESS, administrator.c_str());
    // Opened after the program is in it: under Wine a file made in a folder
    // anyone may write keeps write access for Everyone (Wine's answer, from the
    // folder's Unix mode) whatever DACL it is given afterwards.
    SetDacl(folder, kWorldWritable);
    const audit::Report report = audit::RunAudit();
    const struct {
        const Service& service;
        Severity severity;
    } cases[] = {
        {system, Severity::High},
        {local, Severity::Medium},
        {admin, Severity::High},
    };
    for (const auto& c : cases) {
        const std::vector<Row> rows = RowsOf(report, c.service.name());
        const Row* row = FindRow(rows, Finding::WritableFolder);
        ASSERT_NE(nullptr, row) << Show(rows);
        EXPECT_EQ(c.severity, row->severity) << row->account;
        EXPECT_EQ(folder, row->path);
        EXPECT_EQ("Everyone", row->who);
        EXPECT_EQ(1u, rows.size()) << Show(rows);
    }
}

TEST_F(AuditTest, MissingProgramIsLowAndItsOpenFolderStillCounts)
{
    tree.Folder("open", kWorldWritable);
    Service missing(tree.root() + "\\gone.exe");
    Service missingInOpen(tree.root() + "\\open\\gone.exe");
    const audit::Report report = audit::RunAudit();

    std::vector<Row> rows = RowsOf(report, missing.name());
    ASSERT_EQ(1u, rows.size()) << Show(rows);
    EXPECT_EQ(Finding::MissingExecutable, rows[0].finding);
    EXPECT_EQ(Severity::Low, rows[0].severity);
    EXPECT_EQ(tree.root() + "\\gone.exe", rows[0].path);

    // Anyone could put the missing program there.
    rows = RowsOf(report, missingInOpen.name());
    EXPECT_NE(nullptr, FindRow(rows, Finding::MissingExecutable)) << Show(rows);
    EXPECT_NE(nullptr, FindRow(rows, Finding::WritableFolder)) << Show(rows);
}

TEST_F(AuditTest, InteractiveLocalSystemServiceAndWritableDriver)
{
    Service interactive(tree.File("ui.exe"), SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS);
    const std::string driverFile = tree.File("kv.sys", kWorldWritable);
    Service driver("\\??\\" + driverFile, SERVICE_KERNEL_DRIVER);
    const audit::Report report = audit::RunAudit();

    std::vector<Row> rows = RowsOf(report, interactive.name());
    ASSERT_EQ(1u, rows.size()) << Show(rows);
    EXPECT_EQ(Finding::InteractiveSystem, rows[0].finding);
    EXPECT_EQ(Severity::Medium, rows[0].severity);

    rows = RowsOf(report, driver.name());
    const Row* row = FindRow(rows, Finding::WritableExecutable);
    ASSERT_NE(nullptr, row) << Show(rows);
    EXPECT_EQ(Severity::High, row->severity) << "a driver runs in the kernel";
    EXPECT_EQ(driverFile, row->path);
}

TEST_F(AuditTest, TheHostedProgramIsCheckedToo)
{
    Service service("\"" + tree.File("korvaldc.exe") + "\" host");
    const std::string application = tree.File("app.exe", kWorldWritable);
    const std::string key = support::ServiceKeyPath(service.name()) + "\\Parameters";
    HKEY parameters = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               &parameters, nullptr));
    ::RegSetValueExA(parameters, "Application", 0, REG_SZ, reinterpret_cast<const BYTE*>(application.c_str()),
                     static_cast<DWORD>(application.size() + 1));
    ::RegCloseKey(parameters);

    const std::vector<Row> rows = RowsOf(audit::RunAudit(), service.name());
    const Row* row = FindRow(rows, Finding::WritableExecutable);
    ASSERT_NE(nullptr, row) << Show(rows);
    EXPECT_EQ(application, row->path);
    EXPECT_NE(nullptr, FindRow(rows, Finding::HostOutsideProgramFiles)) << Show(rows);
    EXPECT_EQ(2u, rows.size()) << Show(rows);

    // A key or value that cannot be read is said, with where and why.
    const struct {
        platform::Call call;
        std::string path;
    } faults[] = {
        {platform::Call::RegOpenKeyEx, "HKLM\\" + key},
        {platform::Call::RegQueryValueEx, "HKLM\\" + key + "\\Application"},
    };
    for (const auto& fault : faults) {
        platform::InjectFault(fault.call, 0, ERROR_ACCESS_DENIED);
        const std::vector<Row> failed = RowsOf(audit::RunAudit(), service.name());
        platform::ClearFaults();
        row = FindRow(failed, Finding::NotReadable);
        ASSERT_NE(nullptr, row) << platform::CallName(fault.call) << Show(failed);
        EXPECT_EQ(fault.path, row->path);
        EXPECT_EQ(Reason(ERROR_ACCESS_DENIED), row->reason);
        // Where the Program Files folder cannot be read either, nothing is said of the host's place.
        EXPECT_EQ(1u, failed.size()) << Show(failed);
    }
}

TEST_F(AuditTest, WhatCannotBeReadIsListedWithTheReason)
{
    Service service(tree.File("svc.exe"));
    struct Case {
        const char* what;
        platform::Call call;
        bool wholeList;
    } cases[] = {
        {"service not opened", platform::Call::OpenService, false},
        {"configuration not read", platform::Call::QueryServiceConfig, false},
        {"descriptor not read", platform::Call::GetNamedSecurityInfo, false},
        {"services not listed", platform::Call::EnumServicesStatus, true},
        {"service manager not opened", platform::Call::OpenSCManager, true},
    };
    for (const Case& c : cases) {
        platform::InjectFault(c.call, 0, ERROR_ACCESS_DENIED);
        const audit::Report report = audit::RunAudit();
        platform::ClearFaults();
        if (c.wholeList) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), report.listError) << c.what;
            EXPECT_EQ(Reason(ERROR_ACCESS_DENIED), report.listReason) << c.what;
            EXPECT_TRUE(report.rows.empty()) << c.what;
            continue;
        }
        const std::vector<Row> rows = RowsOf(report, service.name());
        ASSERT_FALSE(rows.empty()) << c.what;
        for (const Row& row : rows) {
            EXPECT_EQ(Finding::NotReadable, row.finding) << c.what << Show(rows);
            EXPECT_EQ(Reason(ERROR_ACCESS_DENIED), row.reason) << c.what;
            EXPECT_EQ("not readable: " + Reason(ERROR_ACCESS_DENIED), audit::FindingText(row)) << c.what;
        }
    }
}

// Wine's ANSI listing answers ERROR_INSUFFICIENT_BUFFER when its wide list
// fitted and the ANSI one did not (and counts entries it never filled in):
// such an answer is asked again in a larger buffer, never read.
TEST_F(AuditTest, AShortListingIsAskedForAgain)
{
    Service service(tree.File("svc.exe", kWorldWritable));
    for (DWORD error : {static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), static_cast<DWORD>(ERROR_MORE_DATA)}) {
        platform::InjectFault(platform::Call::EnumServicesStatus, 1, error);
        platform::ResetCallLog();
        const audit::Report report = audit::RunAudit();
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), report.listError) << error;
        EXPECT_NE(nullptr, FindRow(RowsOf(report, service.name()), Finding::WritableExecutable)) << error;
        const auto& log = platform::CallLog();
        EXPECT_EQ(2, std::count(log.begin(), log.end(), platform::Call::EnumServicesStatus)) << error;
    }
}

std::string ImagePath(const std::string& service)
{
    std::string path;
    EXPECT_TRUE(support::ReadString(service, "ImagePath", path));
    return path;
}

TEST_F(AuditTest, FixQuotesTheProgramAndKeepsTheArgumentsOutside)
{
    tree.Folder("Acme App");
    const std::string program = tree.File("Acme App\\svc.exe");
    Service service(program + " -k run \"x y\"");

    const audit::FixResult fixed = audit::QuoteServicePath(service.name());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), fixed.error);
    EXPECT_TRUE(fixed.changed);
    const std::string expected = "\"" + program + "\" -k run \"x y\"";
    EXPECT_EQ(expected, fixed.path);
    EXPECT_EQ(expected, ImagePath(service.name()));
    EXPECT_TRUE(RowsOf(audit::RunAudit(), service.name()).empty());

    // Once quoted, nothing more to do and nothing changed.
    platform::ResetCallLog();
    const audit::FixResult again = audit::QuoteServicePath(service.name());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), again.error);
    EXPECT_FALSE(again.changed);
    const auto& log = platform::CallLog();
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), platform::Call::ChangeServiceConfig));
}

TEST_F(AuditTest, AFixThatFailsChangesNothingAndSaysWhy)
{
    tree.Folder("Acme App");
    const std::string program = tree.File("Acme App\\svc.exe");
    Service service(program);
    platform::InjectFault(platform::Call::ChangeServiceConfig, 1, ERROR_ACCESS_DENIED);
    const audit::FixResult fixed = audit::QuoteServicePath(service.name());
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), fixed.error);
    EXPECT_FALSE(fixed.changed);
    EXPECT_EQ(program, ImagePath(service.name()));

    const audit::FixResult gone = audit::QuoteServicePath(service.name() + "-none");
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), gone.error);
}

// Writes a text value into HKLM\<key>, creating the key.
void SetText(const std::string& key, const char* name, const std::string& text)
{
    HKEY opened = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               &opened, nullptr));
    const LONG set = ::RegSetValueExA(opened, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                      static_cast<DWORD>(text.size() + 1));
    ::RegCloseKey(opened);
    ASSERT_EQ(ERROR_SUCCESS, set) << name;
}

std::string ServiceKey(const std::string& service)
{
    return "System\\CurrentControlSet\\Services\\" + service;
}

const Row* FindRow(const std::vector<Row>& rows, Finding finding, const std::string& path)
{
    for (const Row& row : rows) {
        if (row.finding == finding && row.path == path)
            return &row;
    }
    return nullptr;
}

TEST_F(AuditTest, WhatTheHostRunsIsAuditedWithTheHost)
{
    enum class Where { HostFile, HostFolder, WorkFolder, BatchFile, Application };
    struct Case {
        const char* what;
        const char* hostFolderSddl; // set once the host is in it
        const char* hostSddl;
        const char* application; // in the tree; %ComSpec% as written
        const char* parameters;  // <batch> stands for the batch file's path
        bool workFolder;         // an AppDirectory anyone may write
        Finding finding;
        Where where;
    } cases[] = {
        {"the host's file", kAdminsOnly, kWorldWritable, "app.exe", "", false, Finding::WritableExecutable,
         Where::HostFile},
        {"the host's folder", kWorldWritable, kAdminsOnly, "app.exe", "", false, Finding::WritableFolder,
         Where::HostFolder},
        {"the program's working folder", kAdminsOnly, kAdminsOnly, "app.exe", "", true, Finding::WritableFolder,
         Where::WorkFolder},
        {"the batch file of the command interpreter", kAdminsOnly, kAdminsOnly, "%ComSpec%", "/c \"<batch>\" -x", false,
         Finding::WritableExecutable, Where::BatchFile},
        {"an unquoted program path with a blank", kAdminsOnly, kAdminsOnly, "Acme App\\app.exe", "", false,
         Finding::UnquotedPath, Where::Application},
    };
    tree.Folder("Acme App");
    const std::string batch = tree.File("run.bat", kWorldWritable);
    for (const Case& c : cases) {
        const std::string hostFolder = tree.Folder(support::UniqueName("host"));
        const std::string host = tree.File(hostFolder.substr(tree.root().size() + 1) + "\\korvaldc.exe", c.hostSddl);
        SetDacl(hostFolder, c.hostFolderSddl);
        Service service("\"" + host + "\" host");
        const std::string key = ServiceKey(service.name()) + "\\Parameters";

        const std::string application = c.application[0] == '%' ? std::string(c.application) : tree.File(c.application);
        SetText(key, "Application", application);
        std::string parameters = c.parameters;
        const size_t placeholder = parameters.find("<batch>");
        if (placeholder != std::string::npos)
            parameters.replace(placeholder, 7, batch);
        SetText(key, "AppParameters", parameters);
        std::string work;
        if (c.workFolder) {
            work = tree.Folder(support::UniqueName("work"), kWorldWritable);
            SetText(key, "AppDirectory", work);
        }

        const std::string paths[] = {host, hostFolder, work, batch, application};
        const std::string& path = paths[static_cast<int>(c.where)];
        const std::vector<Row> rows = RowsOf(audit::RunAudit(), service.name());
        const Row* row = FindRow(rows, c.finding, path);
        ASSERT_NE(nullptr, row) << c.what << ": " << path << Show(rows);
        EXPECT_NE(nullptr, FindRow(rows, Finding::HostOutsideProgramFiles, host)) << c.what << Show(rows);
        EXPECT_EQ(2u, rows.size()) << c.what << Show(rows);
        if (c.finding == Finding::UnquotedPath) {
            EXPECT_EQ(Severity::Medium, row->severity) << c.what << ": only administrators write the tree";
        } else {
            EXPECT_EQ("Everyone", row->who) << c.what;
        }
        if (c.finding == Finding::WritableExecutable) {
            EXPECT_EQ(Severity::High, row->severity) << c.what << ": Local System runs it";
        }
    }
}

TEST_F(AuditTest, TheServiceDllOfASharedHostIsItsProgram)
{
    for (const bool underParameters : {true, false}) {
        const std::string dll = tree.File(support::UniqueName("svc") + ".dll", kWorldWritable);
        Service service("C:\\windows\\system32\\svchost.exe -k kvaudit");
        const std::string key = ServiceKey(service.name()) + (underParameters ? "\\Parameters" : "");
        SetText(key, "ServiceDll", dll);
        const std::vector<Row> rows = RowsOf(audit::RunAudit(), service.name());
        const Row* row = FindRow(rows, Finding::WritableExecutable, dll);
        ASSERT_NE(nullptr, row) << underParameters << Show(rows);
        EXPECT_EQ(Severity::High, row->severity);
        EXPECT_EQ(1u, rows.size()) << Show(rows);
    }
}

// Removes the copy in the Program Files folder before and after a test.
struct ProgramFilesHostCleanup {
    ProgramFilesHostCleanup() { support::RemoveProgramFilesHost(); }
    ~ProgramFilesHostCleanup() { support::RemoveProgramFilesHost(); }
};

// A hosted service whose host lies anywhere but the Program Files folder (even
// one only administrators write) is high; its Fix points it at the copy there,
// put there as an install puts it, and refuses where another version there is
// run by a service not stopped.
TEST_F(AuditTest, AHostOutsideProgramFilesIsHighAndItsFixMovesIt)
{
    const ProgramFilesHostCleanup cleanup;
    const std::string target = support::ProgramFilesHost();
    const std::string outside = tree.File("korvaldc.exe");
    ASSERT_TRUE(::CopyFileA(support::BinPath("korvaldc.exe").c_str(), outside.c_str(), FALSE));
    const std::string console = support::BinDir() + "\\kv_console.exe";
    Service service(hosted::HostedImagePath(outside));
    Service inside(hosted::HostedImagePath(target));
    for (const Service* hosted : {&service, &inside})
        SetText(ServiceKey(hosted->name()) + "\\Parameters", "Application", console);

    std::vector<Row> rows = RowsOf(audit::RunAudit(), service.name());
    ASSERT_EQ(1u, rows.size()) << Show(rows);
    const Row row = rows[0];
    EXPECT_EQ(Finding::HostOutsideProgramFiles, row.finding);
    EXPECT_EQ(Severity::High, row.severity);
    EXPECT_EQ(outside, row.path);
    EXPECT_TRUE(audit::IsFixable(row));
    rows = RowsOf(audit::RunAudit(), inside.name());
    EXPECT_EQ(nullptr, FindRow(rows, Finding::HostOutsideProgramFiles)) << Show(rows);

    // Another version there, run by a service not stopped: nothing changes.
    ::CreateDirectoryA(target.substr(0, target.find_last_of('\\')).c_str(), nullptr);
    const std::string program = support::ReadFileBytes(support::BinPath("korvaldc.exe"));
    ASSERT_TRUE(support::WriteFileBytes(target, program + "another version"));
    ASSERT_TRUE(support::StartService(inside.name()));
    ASSERT_TRUE(support::WaitForState(inside.name(), SERVICE_RUNNING, 60000));
    audit::FixResult fixed = audit::FixRow(row);
    EXPECT_FALSE(fixed.Fixed());
    EXPECT_EQ(target + " is another version of korvaldc.exe, run by services that are not stopped: " + inside.name() +
                  ". Stop them and fix again.",
              audit::FixFailureText(fixed));
    std::string imagePath;
    EXPECT_TRUE(support::ReadString(service.name(), "ImagePath", imagePath));
    EXPECT_EQ(hosted::HostedImagePath(outside), imagePath);
    ASSERT_TRUE(support::ControlService(inside.name(), SERVICE_CONTROL_STOP));
    ASSERT_TRUE(support::WaitForState(inside.name(), SERVICE_STOPPED, 60000));

    // Once it is stopped, the other version is replaced and the service runs the copy.
    fixed = audit::FixRow(row);
    EXPECT_TRUE(fixed.Fixed()) << audit::FixFailureText(fixed);
    EXPECT_TRUE(fixed.changed);
    EXPECT_EQ(hosted::HostedImagePath(target), fixed.path);
    EXPECT_TRUE(support::ReadString(service.name(), "ImagePath", imagePath));
    EXPECT_EQ(hosted::HostedImagePath(target), imagePath);
    EXPECT_EQ(program, support::ReadFileBytes(target));
    std::string messageFile;
    EXPECT_TRUE(support::ReadString("EventLog\\Application\\" + service.name(), "EventMessageFile", messageFile));
    EXPECT_EQ(target, messageFile);
    rows = RowsOf(audit::RunAudit(), service.name());
    EXPECT_TRUE(rows.empty()) << Show(rows);
    // Run again, the Fix finds nothing left to do.
    fixed = audit::FixRow(row);
    EXPECT_TRUE(fixed.Fixed());
    EXPECT_FALSE(fixed.changed);
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, (support::ServiceKeyPath("EventLog\\Application\\" + service.name())).c_str());
}

// What a hosted install warns of: the program, its working folder and the
// folders of its output files where others than administrators may write.
TEST_F(AuditTest, TheWritablePathsOfAHostedProgram)
{
    const std::string open = tree.Folder("open");
    const std::string application = tree.File("open\\app.exe", kWorldWritable);
    SetDacl(open, kWorldWritable);
    const std::string work = tree.Folder("work", kWorldWritable);
    const std::string logs = tree.Folder("logs", kWorldWritable);
    tree.Folder("kept");
    Service service(hosted::HostedImagePath(support::BinPath("korvaldc.exe")));
    const std::string key = ServiceKey(service.name()) + "\\Parameters";
    SetText(key, "Application", application);
    SetText(key, "AppDirectory", work);
    // A folder yet to be made is judged where it would be made.
    SetText(key, "AppStdout", logs + "\\new\\out.log");
    SetText(key, "AppStderr", tree.root() + "\\kept\\err.log");

    const std::vector<Row> rows = audit::WritableHostedPaths(service.name());
    const struct {
        Finding finding;
        std::string path;
    } expected[] = {
        {Finding::WritableExecutable, application},
        {Finding::WritableFolder, open},
        {Finding::WritableFolder, work},
        {Finding::WritableFolder, logs},
    };
    for (const auto& e : expected) {
        const Row* row = FindRow(rows, e.finding, e.path);
        ASSERT_NE(nullptr, row) << e.path << Show(rows);
        EXPECT_EQ("Everyone", row->who) << e.path;
        EXPECT_EQ(service.name(), row->service);
    }
    EXPECT_EQ(4u, rows.size()) << Show(rows);
}

// Gives HKLM\<key> an owner and a DACL from SDDL, straight through advapi32.
void SetKeySecurity(const std::string& key, const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    HKEY opened = nullptr;
    LONG result = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, WRITE_DAC | WRITE_OWNER, &opened);
    if (result == ERROR_SUCCESS) {
        result = ::RegSetKeySecurity(opened, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor);
        ::RegCloseKey(opened);
    }
    ::LocalFree(descriptor);
    ASSERT_EQ(ERROR_SUCCESS, result) << key;
}

TEST_F(AuditTest, AServiceKeyUsersMayChangeIsHigh)
{
    struct Case {
        const char* what;
        bool parameters;
        const char* sddl;
        const char* who; // none: no finding
    } cases[] = {
        {"Users set values in the service's key", false, "O:BAD:(A;;KA;;;BA)(A;;KA;;;SY)(A;;0x20019;;;BU)(A;;0x2;;;BU)",
         "Users"},
        {"Users add subkeys to Parameters", true, "O:BAD:(A;;KA;;;BA)(A;;0x4;;;BU)", "Users"},
        {"Everyone writes Parameters", true, "O:BAD:(A;;KA;;;BA)(A;;KW;;;WD)", "Everyone"},
        {"a group owns the key", false, "O:BUD:(A;;KA;;;BA)(A;;KR;;;BU)", "Users"},
        {"Users only read", false, "O:BAD:(A;;KA;;;BA)(A;;KA;;;SY)(A;;KR;;;BU)", nullptr},
        {"Users read Parameters", true, "O:BAD:(A;;KA;;;BA)(A;;KR;;;BU)(A;CIIO;KA;;;BU)", nullptr},
    };
    const std::string program = tree.File("svc.exe");
    for (const Case& c : cases) {
        Service service(program);
        std::string key = ServiceKey(service.name());
        if (c.parameters) {
            key += "\\Parameters";
            SetText(key, "Kept", "1");
        }
        SetKeySecurity(key, c.sddl);
        const std::vector<Row> rows = RowsOf(audit::RunAudit(), service.name());
        if (!c.who) {
            EXPECT_TRUE(rows.empty()) << c.what << Show(rows);
            continue;
        }
        const Row* row = FindRow(rows, Finding::WritableServiceKey, "HKLM\\" + key);
        ASSERT_NE(nullptr, row) << c.what << Show(rows);
        EXPECT_EQ(Severity::High, row->severity) << c.what;
        EXPECT_EQ(c.who, row->who) << c.what;
        EXPECT_EQ(std::string("Remove write access for ") + c.who + " from HKLM\\" + key, audit::AdviceText(*row));
        EXPECT_EQ(1u, rows.size()) << c.what << Show(rows);
    }
}

// The user the tests run as: under Wine the prefix's user, a member of Administrators.
std::string CurrentUserSid()
{
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buffer[256] = {};
    DWORD size = 0;
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size));
    ::CloseHandle(token);
    char* text = nullptr;
    EXPECT_TRUE(::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
    const std::string sid = text ? text : "";
    ::LocalFree(text);
    return sid;
}

std::vector<BYTE> DescriptorBytes(const std::string& sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(
        ::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        << sddl;
    if (!descriptor)
        return {};
    const BYTE* bytes = static_cast<const BYTE*>(descriptor);
    std::vector<BYTE> copy(bytes, bytes + ::GetSecurityDescriptorLength(descriptor));
    ::LocalFree(descriptor);
    return copy;
}

// Wine's service manager answers an empty DACL for every service (the clean
// services above show that it grants nothing); what Windows would answer is
// given to the platform layer's test variant instead.
TEST_F(AuditTest, ServicePermissionsThatLetUsersTakeTheServiceOver)
{
    const std::string user = CurrentUserSid();
    const std::string standard = "(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)";
    struct Case {
        const char* what;
        std::string sddl;
        const char* who; // none: no finding
    } cases[] = {
        {"interactive users may only query", "D:" + standard + "(A;;CCLCSWLOCRRC;;;IU)", nullptr},
        {"interactive users may start it", "D:" + standard + "(A;;CCLCSWRPLOCRRC;;;IU)", nullptr},
        {"interactive users may take it", "D:" + standard + "(A;;CCLCSWLOCRRCWO;;;IU)", "Interactive"},
        {"authenticated users may reconfigure it", "D:" + standard + "(A;;DC;;;AU)", "Authenticated Users"},
        {"Everyone may change its DACL", "D:" + standard + "(A;;WD;;;WD)", "Everyone"},
        {"a denied start is no right", "D:(D;;RP;;;WD)" + standard + "(A;;RP;;;IU)", nullptr},
        {"the prefix's user, an administrator", "D:" + standard + "(A;;GA;;;" + user + ")", nullptr},
        {"a service's own SID", "", nullptr},
    };
    Service service(tree.File("svc.exe"));
    for (const Case& c : cases) {
        const std::string sddl =
            c.sddl.empty() ? "D:" + standard + "(A;;GA;;;" + audit::ServiceSid(service.name()) + ")" : c.sddl;
        platform::SetServiceSecurity(service.name(), DescriptorBytes(sddl));
        const std::vector<Row> rows = RowsOf(audit::RunAudit(), service.name());
        if (!c.who) {
            EXPECT_TRUE(rows.empty()) << c.what << Show(rows);
            continue;
        }
        ASSERT_EQ(1u, rows.size()) << c.what << Show(rows);
        EXPECT_EQ(Finding::WeakServicePermissions, rows[0].finding) << c.what;
        EXPECT_EQ(Severity::High, rows[0].severity) << c.what;
        EXPECT_EQ(c.who, rows[0].who) << c.what;
        EXPECT_EQ(service.name(), rows[0].path) << c.what;
    }

    // Where the service refuses READ_CONTROL, as a protected one does, nothing is said.
    platform::SetServiceSecurity(service.name(), DescriptorBytes("D:(A;;GA;;;WD)"));
    platform::SetProtectedService(service.name());
    std::vector<Row> rows = RowsOf(audit::RunAudit(), service.name());
    EXPECT_TRUE(rows.empty()) << Show(rows);
    platform::SetProtectedService("");
    rows = RowsOf(audit::RunAudit(), service.name());
    EXPECT_NE(nullptr, FindRow(rows, Finding::WeakServicePermissions)) << Show(rows);
    platform::SetServiceSecurity(service.name(), {});
    rows = RowsOf(audit::RunAudit(), service.name());
    EXPECT_TRUE(rows.empty()) << "Wine's own answer" << Show(rows);
}

// Runs chmod on the file's Unix path: Wine starts Unix programs too, and its
// Z: drive is the Unix root. What went wrong in starting it, or empty.
std::string UnixChmod(const std::string& path, const char* mode)
{
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return "no wine_get_unix_file_name";
    const std::wstring wide(path.begin(), path.end());
    char* name = unixName(wide.c_str());
    if (!name)
        return "no Unix name for " + path;
    std::string command = std::string("Z:\\bin\\chmod ") + mode + " \"" + name + "\"";
    ::HeapFree(::GetProcessHeap(), 0, name);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return command + ": error " + std::to_string(::GetLastError());
    // Wine hands out no handle that waits for a Unix program: the caller
    // watches for its effect instead.
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return std::string();
}

// The service's rows once `done` holds for them, or the last ones read after 30 s.
std::vector<Row> AuditUntil(const std::string& service, const std::function<bool(const std::vector<Row>&)>& done)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        std::vector<Row> rows = RowsOf(audit::RunAudit(), service);
        if (done(rows) || ::GetTickCount() - start > 30000)
            return rows;
        ::Sleep(200);
    }
}

// Under Wine a file's DACL follows its Unix mode: write for others is a
// write entry for Everyone, whoever set it.
TEST_F(AuditTest, AFileOthersMayWriteOnUnixIsWritableByEveryone)
{
    tree.Folder("unix");
    const std::string program = tree.File("unix\\svc.exe");
    Service service(program);
    const struct {
        const char* what;
        std::string path;
        Finding finding;
    } cases[] = {
        {"the program", program, Finding::WritableExecutable},
        {"its folder", tree.root() + "\\unix", Finding::WritableFolder},
    };
    for (const auto& c : cases) {
        ASSERT_EQ("", UnixChmod(c.path, "o+w")) << c.what;
        std::vector<Row> rows = AuditUntil(service.name(), [&](const std::vector<Row>& read) { return !read.empty(); });
        const Row* row = FindRow(rows, c.finding, c.path);
        ASSERT_NE(nullptr, row) << c.what << Show(rows);
        EXPECT_EQ("Everyone", row->who) << c.what;
        EXPECT_EQ(1u, rows.size()) << c.what << Show(rows);

        ASSERT_EQ("", UnixChmod(c.path, "o-w")) << c.what;
        rows = AuditUntil(service.name(), [](const std::vector<Row>& read) { return read.empty(); });
        EXPECT_TRUE(rows.empty()) << c.what << Show(rows);
    }
}

// The Fix quotes what Windows runs: the first file it tries that exists. When
// none exists, or that file's path holds no blank, it changes nothing and
// says why.
TEST_F(AuditTest, FixQuotesTheFirstFileWindowsTriesOrRefuses)
{
    tree.Folder("Wrap Dir");
    tree.File("Wrap Dir\\wrapper.exe");
    const std::string wrapped = tree.File("wrapped.exe");
    tree.Folder("Lone Dir");
    tree.File("Lone.exe"); // where Windows looks first for "Lone Dir\..."
    tree.File("Lone Dir\\svc.exe");
    const std::string root = tree.root();
    const struct {
        const char* what;
        std::string path;
        bool fixed;
        std::string after;
        std::string refusal;
    } cases[] = {
        {"wrapper", root + "\\Wrap Dir\\wrapper -c " + wrapped, true,
         "\"" + root + "\\Wrap Dir\\wrapper\" -c " + wrapped, ""},
        {"nothing exists", root + "\\None Dir\\svc.exe -x", false, root + "\\None Dir\\svc.exe -x",
         "No file that this path can name exists, so where its program ends is unknown."},
        {"a file without a blank first", root + "\\Lone Dir\\svc.exe", false, root + "\\Lone Dir\\svc.exe",
         "Windows runs " + root + "\\Lone.exe, the first file this path can name: quotes cannot change that."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Service service(c.path);
        platform::ResetCallLog();
        const audit::FixResult fixed = audit::QuoteServicePath(service.name());
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), fixed.error);
        EXPECT_EQ(c.fixed, fixed.Fixed());
        EXPECT_EQ(c.fixed, fixed.changed);
        EXPECT_EQ(c.refusal, fixed.refusal);
        EXPECT_EQ(c.refusal, audit::FixFailureText(fixed));
        EXPECT_EQ(c.after, fixed.path);
        EXPECT_EQ(c.after, ImagePath(service.name()));
        const auto& log = platform::CallLog();
        EXPECT_EQ(c.fixed ? 1 : 0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig));
    }
}

// A path with text outside the ANSI code page is read and written whole: the
// Fix goes through the wide calls.
TEST_F(AuditTest, FixKeepsTextOutsideTheCodePage)
{
    // "Δοκιμή Dir" and "测试": Greek and CJK, in no single-byte code page together.
    const std::wstring root(tree.root().begin(), tree.root().end());
    const std::wstring folder = root + L"\\\u0394\u03bf\u03ba\u03b9\u03bc\u03ae Dir";
    const std::wstring program = folder + L"\\\u6d4b\u8bd5.exe";
    struct Cleanup {
        std::wstring folder, program, name;
        ~Cleanup()
        {
            support::DeleteService(std::string(name.begin(), name.end()));
            ::DeleteFileW(program.c_str());
            ::RemoveDirectoryW(folder.c_str());
        }
    };
    const std::string name = support::UniqueName("KvAuditWide");
    const Cleanup cleanup{folder, program, std::wstring(name.begin(), name.end())};
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const HANDLE file = ::CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ::CloseHandle(file);

    const std::wstring line = program + L" -k \"x y\"";
    SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(nullptr, scm);
    SC_HANDLE created = ::CreateServiceW(scm, cleanup.name.c_str(), cleanup.name.c_str(), SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                         line.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, created) << "error " << ::GetLastError();
    if (created)
        ::CloseServiceHandle(created);
    ::CloseServiceHandle(scm);
    ASSERT_NE(nullptr, created);

    const audit::FixResult fixed = audit::QuoteServicePath(name);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), fixed.error);
    EXPECT_TRUE(fixed.Fixed()) << fixed.refusal;
    EXPECT_TRUE(fixed.changed);

    // Read back through the wide call, straight from advapi32.
    scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = ::OpenServiceW(scm, cleanup.name.c_str(), SERVICE_QUERY_CONFIG);
    ASSERT_NE(nullptr, service);
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    const BOOL read = ::QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                            static_cast<DWORD>(buffer.size()), &needed);
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
    ASSERT_TRUE(read);
    EXPECT_TRUE(L"\"" + program + L"\" -k \"x y\"" ==
                std::wstring(reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->lpBinaryPathName))
        << "the path read back differs";
}

// ---- the window, in-process ----

// Runs the audit window with `script` once it is up, then closes it.
void RunAuditWindow(const std::function<void(CAuditDlg&)>& script)
{
    CDialog::ModalHook previous = CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
        if (!starting)
            return;
        if (auto* audit = dynamic_cast<CAuditDlg*>(&dialog))
            script(*audit);
        if (dialog.IsModalRunning())
            dialog.EndDialog(IDCANCEL);
    });
    ShowAuditWindow();
    CDialog::SetModalHook(std::move(previous));
}

int ListIndexOf(CAuditDlg& dialog, const std::string& service, Finding finding)
{
    const auto& rows = dialog.GetReport().rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].service == service && rows[i].finding == finding)
            return static_cast<int>(i);
    }
    return -1;
}

std::string ListText(HWND list, int item, int column)
{
    char text[1024] = {};
    LVITEMA lv = {};
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof(text);
    ::SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
    return text;
}

void Select(HWND list, int item)
{
    LVITEMA lv = {};
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lv.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&lv));
}

std::string StatusText(CAuditDlg& dialog)
{
    char text[1024] = {};
    ::GetDlgItemTextA(dialog.m_hWnd, IDC_AUDIT_STATUS, text, sizeof(text));
    return text;
}

TEST_F(AuditTest, TheWindowListsFixesAndAdvises)
{
    tree.Folder("Acme App");
    const std::string program = tree.File("Acme App\\svc.exe");
    Service unquoted(program + " -k");
    const std::string writable = tree.File("open.exe", kWorldWritable);
    Service open(writable);

    messages.Answer(IDNO);
    messages.Answer(IDYES);
    RunAuditWindow([&](CAuditDlg& dialog) {
        const HWND list = dialog.GetDlgItem(IDC_AUDIT_LIST);
        const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        ASSERT_EQ(static_cast<int>(dialog.GetReport().rows.size()), count);
        EXPECT_FALSE(::IsWindowEnabled(dialog.GetDlgItem(IDC_AUDIT_FIX))) << "nothing selected";
        EXPECT_NE(std::string::npos, StatusText(dialog).find(" in ")) << StatusText(dialog);

        // Every row as the list shows it, high first.
        for (int i = 0; i < count; ++i) {
            const Row& row = dialog.GetReport().rows[static_cast<size_t>(i)];
            EXPECT_EQ(row.service, ListText(list, i, 0));
            EXPECT_EQ(audit::FindingText(row), ListText(list, i, 1));
            EXPECT_EQ(audit::SeverityName(row.severity), ListText(list, i, 2));
            EXPECT_EQ(row.path, ListText(list, i, 3));
            if (i > 0) {
                EXPECT_LE(dialog.GetReport().rows[static_cast<size_t>(i - 1)].severity, row.severity);
            }
        }

        const int writableRow = ListIndexOf(dialog, open.name(), Finding::WritableExecutable);
        ASSERT_GE(writableRow, 0);
        Select(list, writableRow);
        EXPECT_FALSE(::IsWindowEnabled(dialog.GetDlgItem(IDC_AUDIT_FIX)));
        EXPECT_EQ("Remove write access for Everyone from " + writable, StatusText(dialog));

        const int unquotedRow = ListIndexOf(dialog, unquoted.name(), Finding::UnquotedPath);
        ASSERT_GE(unquotedRow, 0);
        Select(list, unquotedRow);
        EXPECT_TRUE(::IsWindowEnabled(dialog.GetDlgItem(IDC_AUDIT_FIX)));

        harness::Click(dialog, IDC_AUDIT_FIX); // answered No
        EXPECT_EQ(program + " -k", ImagePath(unquoted.name()));
        harness::Click(dialog, IDC_AUDIT_FIX); // answered Yes
        EXPECT_EQ("\"" + program + "\" -k", ImagePath(unquoted.name()));
        EXPECT_EQ(-1, ListIndexOf(dialog, unquoted.name(), Finding::UnquotedPath)) << "refreshed";
        EXPECT_EQ(static_cast<int>(dialog.GetReport().rows.size()),
                  static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)));
        EXPECT_EQ("The path of " + unquoted.name() + " is now \"" + program + "\" -k", StatusText(dialog));
    });
    ASSERT_EQ(2u, messages.Shown().size());
    for (const harness::ShownMessage& shown : messages.Shown()) {
        EXPECT_EQ("Quote the path of " + unquoted.name() + "?", shown.text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION | MB_YESNO), shown.style);
    }
}

TEST_F(AuditTest, TheWindowTellsWhyTheFixFailed)
{
    tree.Folder("Acme App");
    const std::string program = tree.File("Acme App\\svc.exe");
    Service unquoted(program);
    messages.Answer(IDYES);
    messages.Answer(IDOK);
    RunAuditWindow([&](CAuditDlg& dialog) {
        const int row = ListIndexOf(dialog, unquoted.name(), Finding::UnquotedPath);
        ASSERT_GE(row, 0);
        Select(dialog.GetDlgItem(IDC_AUDIT_LIST), row);
        platform::InjectFault(platform::Call::ChangeServiceConfig, 1, ERROR_ACCESS_DENIED);
        harness::Click(dialog, IDC_AUDIT_FIX);
        EXPECT_GE(ListIndexOf(dialog, unquoted.name(), Finding::UnquotedPath), 0);
    });
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ("The path of " + unquoted.name() + " could not be quoted.\r" +
                  GetSystemErrorText(ERROR_ACCESS_DENIED).str(),
              messages.Shown()[1].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[1].style);
    EXPECT_EQ(program, ImagePath(unquoted.name()));
}

TEST_F(AuditTest, TheWindowTellsWhyTheFixWasRefused)
{
    tree.Folder("Acme App");
    const std::string path = tree.root() + "\\Acme App\\none.exe -x";
    Service unquoted(path);
    messages.Answer(IDYES);
    messages.Answer(IDOK);
    RunAuditWindow([&](CAuditDlg& dialog) {
        const int row = ListIndexOf(dialog, unquoted.name(), Finding::UnquotedPath);
        ASSERT_GE(row, 0);
        Select(dialog.GetDlgItem(IDC_AUDIT_LIST), row);
        platform::ResetCallLog();
        harness::Click(dialog, IDC_AUDIT_FIX);
        const auto& log = platform::CallLog();
        EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), platform::Call::ChangeServiceConfig));
        EXPECT_GE(ListIndexOf(dialog, unquoted.name(), Finding::UnquotedPath), 0);
    });
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ("The path of " + unquoted.name() +
                  " could not be quoted.\rNo file that this path can name exists, so where its program ends is "
                  "unknown.",
              messages.Shown()[1].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[1].style);
    EXPECT_EQ(path, ImagePath(unquoted.name()));
}

} // namespace
