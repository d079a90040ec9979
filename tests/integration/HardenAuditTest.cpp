// The audit's runs-as-local-system row: for the services harden can move
// and no other, advice naming korvaldc harden, never made by the Fix that
// korvaldc audit --fix makes, and carried out by the window's Fix after its
// question, on the test platform that keeps what Windows keeps.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audit/AuditDlg.h"
#include "integration/Controls.h"
#include "integration/Harness.h"
#include "platform/Faults.h"
#include "platform/ObjectSecurity.h"
#include "services/audit/Audit.h"
#include "services/audit/HardenRules.h"
#include "services/commands/Harden.h"
#include "support/RightsCheck.h"

namespace
{
using audit::Finding;
using audit::Row;

std::string Account(const std::string& name)
{
    std::string account;
    support::ReadString(name, "ObjectName", account);
    return account;
}

std::vector<Row> HardenRows(const audit::Report& report, const std::string& service)
{
    std::vector<Row> rows;
    for (const Row& row : report.rows)
        if (row.service == service && row.finding == Finding::RunsAsLocalSystem)
            rows.push_back(row);
    return rows;
}

class HardenAuditTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        platform::SetKeepExtendedConfig(true);
        platform::SetKeepObjectSecurity(true);
    }
    void TearDown() override
    {
        for (const std::string& name : made)
            support::DeleteService(name);
        platform::SetKeepObjectSecurity(false);
        harness::PlatformTest::TearDown();
    }
    std::string Make(DWORD type, const std::string& path, const char* account = nullptr)
    {
        const std::string name = support::UniqueName("KvHardenAu");
        made.push_back(name);
        EXPECT_TRUE(support::CreateService(name, type, SERVICE_DEMAND_START, path));
        if (account) {
            SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
            SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_CHANGE_CONFIG);
            EXPECT_TRUE(::ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                               nullptr, nullptr, nullptr, nullptr, account, "", nullptr));
            ::CloseServiceHandle(service);
            ::CloseServiceHandle(scm);
        }
        return name;
    }
    std::vector<std::string> made;
};

TEST_F(HardenAuditTest, OnlyWhatHardenCanMoveGetsTheRowAndAuditFixLeavesIt)
{
    const std::string program = support::BinPath("kv_console.exe");
    const std::string movable = Make(SERVICE_WIN32_OWN_PROCESS, "\"" + program + "\" --lines 1");
    const std::string windows = Make(SERVICE_WIN32_OWN_PROCESS, "C:\\windows\\system32\\svchost.exe -k netsvcs");
    const std::string shared = Make(SERVICE_WIN32_SHARE_PROCESS, program);
    const std::string other = Make(SERVICE_WIN32_OWN_PROCESS, program, "NT AUTHORITY\\LocalService");
    const std::string missing = Make(SERVICE_WIN32_OWN_PROCESS, support::BinPath("kv_none.exe"));
    // Its host is to move to the Program Files folder first: that row, not this one.
    const std::string outside = Make(SERVICE_WIN32_OWN_PROCESS, "\"" + support::BinPath("korvaldc.exe") + "\" host");

    const audit::Report report = audit::RunAudit();
    const std::vector<Row> rows = HardenRows(report, movable);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(audit::Severity::Low, rows[0].severity);
    EXPECT_EQ("runs-as-local-system", std::string(audit::FindingCode(rows[0].finding)));
    EXPECT_EQ("\"" + program + "\" --lines 1", rows[0].path);
    EXPECT_EQ(0u, audit::AdviceText(rows[0]).find("Run korvaldc harden " + movable + " to move it"))
        << audit::AdviceText(rows[0]);
    for (const std::string& name : {windows, shared, other, missing, outside})
        EXPECT_TRUE(HardenRows(report, name).empty()) << name;
    bool hostRow = false;
    for (const Row& row : report.rows)
        hostRow = hostRow || (row.service == outside && row.finding == Finding::HostOutsideProgramFiles);
    EXPECT_TRUE(hostRow);

    // korvaldc audit --fix makes this Fix on every row: it does not harden.
    EXPECT_FALSE(audit::IsFixable(rows[0]));
    const audit::FixResult fix = audit::FixRow(rows[0]);
    EXPECT_FALSE(fix.Fixed());
    EXPECT_EQ("LocalSystem", Account(movable));
}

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

int RowIndex(CAuditDlg& dialog, const std::string& service)
{
    const auto& rows = dialog.GetReport().rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].service == service && rows[i].finding == Finding::RunsAsLocalSystem)
            return static_cast<int>(i);
    return -1;
}

void Select(HWND list, int item)
{
    LVITEMA lv = {};
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lv.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&lv));
}

TEST_F(HardenAuditTest, TheWindowsFixShowsThePlanAndHardensAfterAsking)
{
    const std::string name = Make(SERVICE_WIN32_OWN_PROCESS, support::BinPath("kv_console.exe"));
    messages.Answer(IDNO);
    messages.Answer(IDYES);
    RunAuditWindow([&](CAuditDlg& dialog) {
        const int row = RowIndex(dialog, name);
        ASSERT_GE(row, 0);
        Select(dialog.GetDlgItem(IDC_AUDIT_LIST), row);
        EXPECT_TRUE(::IsWindowEnabled(dialog.GetDlgItem(IDC_AUDIT_FIX)));
        harness::Click(dialog, IDC_AUDIT_FIX); // answered No
        EXPECT_EQ("LocalSystem", Account(name));
        platform::ResetHandleRights();
        harness::Click(dialog, IDC_AUDIT_FIX); // answered Yes
        EXPECT_EQ("NT SERVICE\\" + name, Account(name));
        // The plan, the harden and the refresh each ask only what their calls use.
        std::vector<support::HandleRightsLine> handles;
        for (const platform::HandleRights& handle : platform::HandleRightsRecord())
            handles.push_back({handle.kind, handle.name, handle.asked, handle.used});
        EXPECT_FALSE(handles.empty());
        std::string faults;
        for (const std::string& fault : support::OverAskedRights("audit window fix", handles))
            faults += fault + "\n";
        EXPECT_EQ("", faults);
        EXPECT_EQ(-1, RowIndex(dialog, name)) << "refreshed";
        char status[1024] = {};
        ::GetDlgItemTextA(dialog.m_hWnd, IDC_AUDIT_STATUS, status, sizeof(status));
        EXPECT_EQ(name + " now runs as NT SERVICE\\" + name + ". korvaldc harden " + name + " --undo puts it back.",
                  std::string(status));
    });
    ASSERT_EQ(2u, messages.Shown().size());
    for (const harness::ShownMessage& shown : messages.Shown()) {
        EXPECT_EQ(0u, shown.text.find("Harden " + name + "?\r\raccount: LocalSystem -> NT SERVICE\\" + name + "\r"))
            << shown.text;
        EXPECT_NE(std::string::npos, shown.text.find("SID type: none -> unrestricted")) << shown.text;
        EXPECT_NE(std::string::npos, shown.text.find("read-execute for NT SERVICE\\" + name + ": ")) << shown.text;
        EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION | MB_YESNO), shown.style);
    }
    EXPECT_EQ(ERROR_SUCCESS, commands::UndoHarden(name, false, false, 60).error);
    EXPECT_EQ("LocalSystem", Account(name));
}

} // namespace
