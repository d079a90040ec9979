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

namespace
{

using audit::Finding;
using audit::Row;
using audit::Severity;

// Gives the file or folder a DACL from SDDL, straight through advapi32.
void SetDacl(const std::string& path, const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const DWORD set = ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set) << path;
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

std::vector<Row> RowsOf(const audit::Report& report, const std::string& service)
{
    std::vector<Row> rows;
    for (const Row& row : report.rows) {
        if (row.service == service)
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

TEST_F(AuditTest, WritableFolder)
{
    const std::string folder = tree.Folder("open");
    Service service(tree.File("open\\svc.exe"));
    // Opened after the program is in it: under Wine a file made in a folder
    // anyone may write keeps write access for Everyone (Wine's answer, from the
    // folder's Unix mode) whatever DACL it is given afterwards.
    SetDacl(folder, kWorldWritable);
    const std::vector<Row> rows = RowsOf(audit::RunAudit(), service.name());
    const Row* row = FindRow(rows, Finding::WritableFolder);
    ASSERT_NE(nullptr, row) << Show(rows);
    EXPECT_EQ(Severity::Medium, row->severity);
    EXPECT_EQ(folder, row->path);
    EXPECT_EQ("Everyone", row->who);
    EXPECT_EQ(1u, rows.size()) << Show(rows);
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
    EXPECT_EQ(1u, rows.size()) << Show(rows);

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

} // namespace
