// The security audit through Korvald's real windows: opened from the main
// window's system menu command, an unquoted path listed, advice for a
// writable program, the fix asked for and made, the list refreshed.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "e2e/driver/Driver.h"
#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"
#include "res/resource.h"

namespace
{

const char kAuditTitle[] = "Security audit";

// A file of the test's own whose DACL comes from SDDL.
void MakeFile(const std::string& path, const char* sddl)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    ::CloseHandle(file);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                            nullptr);
    ::LocalFree(descriptor);
}

std::string ImagePath(const std::string& name)
{
    HKEY key = nullptr;
    const std::string keyName = support::ServiceKeyPath(name);
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    char data[1024] = {};
    DWORD size = sizeof(data) - 1;
    ::RegQueryValueExA(key, "ImagePath", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    return data;
}

// The row of the list about this service with this finding, -1 when none.
int FindRow(const std::vector<std::vector<std::string>>& rows, const std::string& service, const std::string& finding)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i][0] == service && rows[i][1] == finding)
            return static_cast<int>(i);
    }
    return -1;
}

int Rank(const std::string& severity)
{
    return severity == "high" ? 0 : severity == "medium" ? 1 : 2;
}

class AuditWindowE2E : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ::CreateDirectoryA(m_root.c_str(), nullptr);
        ::CreateDirectoryA((m_root + "\\Acme App").c_str(), nullptr);
        MakeFile(m_program, "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;WD)");
        // Under Wine a DACL lives as the Unix mode: only Everyone (the "other" bits) can be granted write.
        MakeFile(m_writable, "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;WD)");
        ASSERT_TRUE(
            support::CreateService(m_unquoted, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, m_program + " -k run"));
        ASSERT_TRUE(support::CreateService(m_open, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, m_writable));
    }
    void TearDown() override
    {
        driver::KillLeftovers();
        support::DeleteService(m_unquoted);
        support::DeleteService(m_open);
        ::DeleteFileA(m_program.c_str());
        ::DeleteFileA(m_writable.c_str());
        ::RemoveDirectoryA((m_root + "\\Acme App").c_str());
        ::RemoveDirectoryA(m_root.c_str());
    }

    std::string m_root = "C:\\" + support::UniqueName("KvAuditE2E");
    std::string m_program = m_root + "\\Acme App\\svc.exe";
    std::string m_writable = m_root + "\\open.exe";
    std::string m_unquoted = support::UniqueName("KvAuditQ");
    std::string m_open = support::UniqueName("KvAuditW");
};

TEST_F(AuditWindowE2E, ListsAdvisesAndQuotesAnUnquotedPath)
{
    driver::Process korvald;
    ASSERT_TRUE(korvald.Valid());
    const HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);
    const DWORD pid = korvald.Id();

    // The system menu of another process cannot be read under Wine: the
    // entry's command is sent as choosing it would.
    driver::PostSysCommand(main, IDM_AUDIT);
    const HWND audit = driver::WaitForTopWindow(pid, kAuditTitle);
    ASSERT_NE(nullptr, audit);
    EXPECT_FALSE(::IsWindowEnabled(main)) << "the audit window is modal";
    EXPECT_EQ("Fix", driver::ControlText(audit, IDC_AUDIT_FIX));
    EXPECT_EQ("Refresh", driver::ControlText(audit, IDC_AUDIT_REFRESH));
    EXPECT_EQ("Close", driver::ControlText(audit, IDCANCEL));
    EXPECT_FALSE(driver::IsEnabled(audit, IDC_AUDIT_FIX));

    const HWND list = driver::Control(audit, IDC_AUDIT_LIST);
    std::vector<std::vector<std::string>> rows = driver::ListViewRows(list, 4);
    int unquoted = FindRow(rows, m_unquoted, "unquoted-path");
    ASSERT_GE(unquoted, 0);
    EXPECT_EQ("medium", rows[static_cast<size_t>(unquoted)][2]);
    EXPECT_EQ(m_program + " -k run", rows[static_cast<size_t>(unquoted)][3]);
    const int writable = FindRow(rows, m_open, "writable-executable");
    ASSERT_GE(writable, 0);
    EXPECT_EQ("high", rows[static_cast<size_t>(writable)][2]);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(Rank(rows[i - 1][2]), Rank(rows[i][2])) << "high first";

    ASSERT_TRUE(driver::SelectListViewRow(list, writable));
    EXPECT_EQ("Remove write access for Everyone from " + m_writable, driver::ControlText(audit, IDC_AUDIT_STATUS));
    EXPECT_FALSE(driver::IsEnabled(audit, IDC_AUDIT_FIX));

    ASSERT_TRUE(driver::SelectListViewRow(list, unquoted));
    EXPECT_TRUE(driver::IsEnabled(audit, IDC_AUDIT_FIX));
    driver::PressButton(audit, IDC_AUDIT_FIX);
    driver::MessageBoxInfo question = driver::AnswerMessageBox(pid, IDNO);
    EXPECT_EQ("Quote the path of " + m_unquoted + "?", question.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION | MB_YESNO), driver::StyleOf(question));
    driver::Sync(audit);
    EXPECT_EQ(m_program + " -k run", ImagePath(m_unquoted));

    driver::PressButton(audit, IDC_AUDIT_FIX);
    question = driver::AnswerMessageBox(pid, IDYES);
    EXPECT_EQ("Quote the path of " + m_unquoted + "?", question.text);
    const std::string quoted = "\"" + m_program + "\" -k run";
    EXPECT_TRUE(driver::WaitUntil([&] { return ImagePath(m_unquoted) == quoted; })) << ImagePath(m_unquoted);
    EXPECT_TRUE(driver::WaitUntil([&] {
        return driver::ControlText(audit, IDC_AUDIT_STATUS) == "The path of " + m_unquoted + " is now " + quoted;
    })) << driver::ControlText(audit, IDC_AUDIT_STATUS);
    rows = driver::ListViewRows(list, 4);
    EXPECT_EQ(-1, FindRow(rows, m_unquoted, "unquoted-path")) << "the list was read again";
    EXPECT_GE(FindRow(rows, m_open, "writable-executable"), 0);

    driver::PressButton(audit, IDCANCEL);
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::FindTopWindow(pid, kAuditTitle) == nullptr; }));
    EXPECT_TRUE(::IsWindowEnabled(main));
}

} // namespace
