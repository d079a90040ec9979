// The main window run in-process: what its initialisation puts into the type
// box and the system menu, and the data-exchange rules its form relies on.
#include <gtest/gtest.h>

#include "installer/InstanceGuard.h"
#include "framework/DataExchange.h"
#include "installer/InstallerDlg.h"
#include "integration/Harness.h"
#include "integration/TemplateReader.h"

namespace
{

class MainWindowInit : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        // This test program counts as an instance of its own: let every run pass.
        g_nInstanceCount = 0;
    }

    // Runs the main window, hands it to `body` once initialised, then closes it.
    void RunMainWindow(const std::function<void(CInstallerDlg&)>& body)
    {
        CInstallerDlg dialog;
        bool ran = false;
        CDialog::ModalHook previous = CDialog::SetModalHook([&](CDialog& running, bool starting) {
            if (!starting || &running != &dialog)
                return;
            ran = true;
            body(dialog);
            dialog.EndDialog(IDCANCEL);
        });
        dialog.DoModal();
        CDialog::SetModalHook(std::move(previous));
        EXPECT_TRUE(ran);
    }

    static std::string MenuText(HMENU menu, UINT position)
    {
        char text[256] = {};
        ::GetMenuStringA(menu, position, text, sizeof(text), MF_BYPOSITION);
        return text;
    }
};

TEST_F(MainWindowInit, TypeBoxGetsItsFourStringsInOrderAndTheFirstIsSelected)
{
    RunMainWindow([](CInstallerDlg& dialog) {
        HWND type = dialog.GetDlgItem(IDC_SERVICE_TYPE);
        EXPECT_EQ((std::vector<std::string>{"Stand alone service", "Service that share process with other services",
                                            "Driver service", "File system driver service"}),
                  harness::ComboItems(type));
        EXPECT_EQ(0, ::SendMessageA(type, CB_GETCURSEL, 0, 0));
    });
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ(0u, messages.Shown()[0].style);
    EXPECT_EQ(static_cast<int>(1), g_nInstanceCount);
}

// The notice is up before the Services key is read for the name box.
TEST_F(MainWindowInit, NoticeComesBeforeTheNameBoxIsFilled)
{
    std::vector<size_t> callsMadeWhenShown;
    MessageBoxHandler previous = SetMessageBoxHandler([&](const CString& text, UINT) {
        if (text.str().rfind("You must either be logged on as an Administrator", 0) == 0)
            callsMadeWhenShown.push_back(platform::CallLog().size());
        return IDOK;
    });
    RunMainWindow([](CInstallerDlg& dialog) {
        EXPECT_GT(::SendDlgItemMessageA(dialog.m_hWnd, IDC_SERVICE_NAME, CB_GETCOUNT, 0, 0), 0);
    });
    SetMessageBoxHandler(std::move(previous));
    EXPECT_EQ(std::vector<size_t>{0u}, callsMadeWhenShown);
    EXPECT_FALSE(platform::CallLog().empty());
}

// The About entries stay as they were; the audit entry follows them.
TEST_F(MainWindowInit, SystemMenuEndsWithASeparatorTheAboutEntryAndTheAuditEntry)
{
    RunMainWindow([this](CInstallerDlg& dialog) {
        HMENU menu = ::GetSystemMenu(dialog.m_hWnd, FALSE);
        ASSERT_NE(nullptr, menu);
        const int count = ::GetMenuItemCount(menu);
        ASSERT_GE(count, 3);
        EXPECT_EQ(static_cast<UINT>(MF_SEPARATOR), ::GetMenuState(menu, count - 3, MF_BYPOSITION) & MF_SEPARATOR);
        EXPECT_EQ(static_cast<UINT>(IDM_ABOUTBOX), ::GetMenuItemID(menu, count - 2));
        EXPECT_EQ("&About Korvald...", MenuText(menu, static_cast<UINT>(count - 2)));
        EXPECT_EQ(static_cast<UINT>(IDM_AUDIT), ::GetMenuItemID(menu, count - 1));
        EXPECT_EQ("Security audit...", MenuText(menu, static_cast<UINT>(count - 1)));
        // Only once: the rest of the menu is the system's own.
        for (int i = 0; i < count - 2; ++i) {
            EXPECT_NE(static_cast<UINT>(IDM_ABOUTBOX), ::GetMenuItemID(menu, i));
            EXPECT_NE(static_cast<UINT>(IDM_AUDIT), ::GetMenuItemID(menu, i));
        }
    });
}

// The window as created: every control where the template puts it, in the
// template's order, with the dialog font's units.
TEST_F(MainWindowInit, ControlsSitWhereTheTemplatePutsThem)
{
    const harness::DialogTemplate layout = harness::ReadDialogTemplate(IDD_INSTALLER);
    ASSERT_TRUE(layout.found);
    RunMainWindow([&](CInstallerDlg& dialog) {
        EXPECT_EQ(layout.title, dialog.GetWindowText().str());
        RECT client = {0, 0, layout.cx, layout.cy};
        ::MapDialogRect(dialog.m_hWnd, &client);
        RECT actualClient;
        ::GetClientRect(dialog.m_hWnd, &actualClient);
        EXPECT_EQ(client.right, actualClient.right);
        EXPECT_EQ(client.bottom, actualClient.bottom);

        HWND child = ::GetWindow(dialog.m_hWnd, GW_CHILD);
        for (const harness::TemplateControl& control : layout.controls) {
            SCOPED_TRACE(control.text + " " + std::to_string(control.id));
            ASSERT_NE(nullptr, child);
            EXPECT_EQ(control.id, static_cast<int>(static_cast<short>(::GetDlgCtrlID(child))));
            // Place and size are converted apart, as the dialog manager does.
            RECT place = {control.x, control.y, control.cx, control.cy};
            ::MapDialogRect(dialog.m_hWnd, &place);
            const RECT expected = {place.left, place.top, place.left + place.right, place.top + place.bottom};
            RECT actual;
            ::GetWindowRect(child, &actual);
            ::MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&actual), 2);
            EXPECT_EQ(expected.left, actual.left);
            EXPECT_EQ(expected.top, actual.top);
            EXPECT_EQ(expected.right, actual.right);
            if (control.className != "COMBOBOX") { // its height includes the closed list
                EXPECT_EQ(expected.bottom, actual.bottom);
            }
            EXPECT_EQ((control.style & WS_VISIBLE) != 0, ::IsWindowVisible(child) != FALSE);
            child = ::GetWindow(child, GW_HWNDNEXT);
        }
    });
}

// A radio group runs from the named button up to the next control that starts
// a group: the start-mode and error-control groups never touch each other.
TEST_F(MainWindowInit, RadioGroupsEndAtTheNextGroupStart)
{
    RunMainWindow([](CInstallerDlg& dialog) {
        const int startButtons[] = {IDC_START_BOOT, IDC_START_SYSTEM, IDC_START_DISABLED, IDC_START_MANUAL,
                                    IDC_START_AUTO};
        for (int startType = -1; startType < 5; ++startType) {
            SCOPED_TRACE(startType);
            dialog.m_nStartType = startType;
            dialog.m_nErrorControl = 1;
            dialog.UpdateData(FALSE);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(i == startType ? BST_CHECKED : BST_UNCHECKED,
                          ::IsDlgButtonChecked(dialog.m_hWnd, startButtons[i]));
            EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), ::IsDlgButtonChecked(dialog.m_hWnd, IDC_ERROR_IGNORE));
            EXPECT_EQ(static_cast<UINT>(BST_CHECKED), ::IsDlgButtonChecked(dialog.m_hWnd, IDC_ERROR_NORMAL));

            dialog.m_nStartType = 99;
            dialog.m_nErrorControl = 99;
            dialog.UpdateData(TRUE);
            EXPECT_EQ(startType, dialog.m_nStartType);
            EXPECT_EQ(1, dialog.m_nErrorControl);
        }
    });
}

// Writing a name back selects only the entry of exactly that name; any other
// name, even the beginning of an entry or the entry in other case, goes into
// the edit field as it is, leaves no entry selected and is no typed change.
TEST_F(MainWindowInit, ServiceNameSelectsOnlyTheEntryOfExactlyThatName)
{
    RunMainWindow([](CInstallerDlg& dialog) {
        HWND names = dialog.GetDlgItem(IDC_SERVICE_NAME);
        ::SendMessageA(names, CB_RESETCONTENT, 0, 0);
        for (const char* entry : {"Alpha", "Betamax", "Beta"})
            ::SendMessageA(names, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));

        // Each case follows one that left an entry selected or shown.
        const struct {
            const char* stored;
            int selected;
        } cases[] = {{"Alpha", 0}, {"Bet", CB_ERR},   {"Beta", 2}, {"Betamax", 1}, {"beta", CB_ERR},
                     {"Alpha", 0}, {"Gamma", CB_ERR}, {"Beta", 2}, {"", CB_ERR},   {"Alph", CB_ERR}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.stored);
            dialog.m_strServiceName = c.stored;
            dialog.m_strDisplayName = "Own display";
            dialog.UpdateData(FALSE);
            EXPECT_EQ(c.selected, ::SendMessageA(names, CB_GETCURSEL, 0, 0));
            char shown[64] = {};
            ::GetDlgItemTextA(dialog.m_hWnd, IDC_DISPLAY_NAME, shown, sizeof(shown));
            EXPECT_STREQ("Own display", shown);
            dialog.UpdateData(TRUE);
            EXPECT_EQ(std::string(c.stored), dialog.m_strServiceName.str());
            EXPECT_EQ("Own display", dialog.m_strDisplayName.str());
        }
    });
}

} // namespace
