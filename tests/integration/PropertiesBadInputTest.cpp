// Bad input in the properties window, against Wine's service manager: what the
// window refuses itself, what the SCM refuses, and a service deleted under it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "integration/PropertiesHarness.h"
#include "integration/WindowRunner.h"
#include "platform/Lsa.h"
#include "services/commands/ConfigMessages.h"

namespace
{

using Messages = std::vector<std::pair<std::string, UINT>>;

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

class PropertiesBadInputTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        for (const std::string& name : made)
            support::DeleteService(name);
        EXPECT_EQ(0, platform::OpenLsaHandleCount());
        harness::PlatformTest::TearDown();
    }

    Messages Shown() const
    {
        Messages shown;
        for (const auto& m : messages.Shown())
            shown.push_back({m.text, m.style});
        return shown;
    }

    std::vector<std::string> made;
};

TEST_F(PropertiesBadInputTest, EntriesTheWindowOrTheScmRefuse)
{
    const std::string big(64 * 1024, 'd');
    const std::string path1024 = "C:\\" + std::string(1024 - 7, 'p') + ".exe";
    struct Row {
        const char* what;
        std::function<void(HWND)> enter;
        Messages shown;                                      // what the user is told
        bool refused;                                        // the window stays open
        std::function<bool(const harness::RawConfig&)> held; // what the SCM holds afterwards
    };
    const Row rows[] = {
        // Texts go to the SCM as typed, as on installation; Wine's SCM takes them all.
        {"empty display name",
         [](HWND d) { harness::SetText(d, IDC_PROP_DISPLAY_NAME, ""); },
         {},
         false,
         [](const harness::RawConfig& c) { return c.displayName.empty(); }},
        {"display name of 64 KiB",
         [&](HWND d) { harness::SetText(d, IDC_PROP_DISPLAY_NAME, big); },
         {},
         false,
         [&](const harness::RawConfig& c) { return c.displayName == big; }},
        // The description box does not wrap: Wine's edit control takes minutes to
        // wrap 64 KiB without a blank. Wine keeps the whole text in the registry, though its QueryServiceConfig2
        // answers garbage past 32766 characters (a short length inside).
        {"description of 64 KiB",
         [&](HWND d) { harness::SetText(d, IDC_PROP_DESCRIPTION, big); },
         {},
         false,
         [&](const harness::RawConfig& c) {
             std::string held;
             return support::ReadString(c.name, "Description", held) && held == big;
         }},
        {"path of 1024 characters",
         [&](HWND d) { harness::SetText(d, IDC_PROP_PATH, path1024); },
         {},
         false,
         [&](const harness::RawConfig& c) { return c.path == path1024; }},
        {"passwords that differ",
         [](HWND d) {
             ::CheckRadioButton(d, IDC_PROP_LOCAL_SYSTEM, IDC_PROP_THIS_ACCOUNT, IDC_PROP_THIS_ACCOUNT);
             ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PROP_THIS_ACCOUNT, BN_CLICKED), 0);
             harness::SetText(d, IDC_PROP_ACCOUNT, "kvnobody");
             harness::SetText(d, IDC_PROP_PASSWORD, "one");
             harness::SetText(d, IDC_PROP_CONFIRM, "two");
         },
         {{commands::kPasswordsDiffer, MB_ICONEXCLAMATION}},
         true,
         [](const harness::RawConfig& c) { return c.account == "LocalSystem"; }},
        // Windows' SCM refuses an unknown account (1057); Wine's takes any name.
        // The logon right then cannot be granted (1332, no SID), and the user is told.
        {"an account that does not exist",
         [](HWND d) {
             ::CheckRadioButton(d, IDC_PROP_LOCAL_SYSTEM, IDC_PROP_THIS_ACCOUNT, IDC_PROP_THIS_ACCOUNT);
             ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PROP_THIS_ACCOUNT, BN_CLICKED), 0);
             harness::SetText(d, IDC_PROP_ACCOUNT, "KvNoSuchUser");
         },
         {{commands::LogonRightFailedText(".\\KvNoSuchUser", ERROR_NONE_MAPPED).str(), MB_ICONEXCLAMATION}},
         false,
         [](const harness::RawConfig& c) { return c.account == ".\\KvNoSuchUser"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = support::UniqueName("KvPropBad");
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
        made.push_back(name);
        messages.Clear();
        bool stayedOpen = false;
        harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
            row.enter(dlg.m_hWnd);
            harness::Click(dlg, IDOK);
            stayedOpen = dlg.IsModalRunning();
        });
        EXPECT_EQ(row.shown, Shown());
        EXPECT_EQ(row.refused, stayedOpen);
        const harness::RawConfig held = harness::ReadRawConfig(name);
        ASSERT_TRUE(held.read);
        EXPECT_TRUE(row.held(held)) << "display name of " << held.displayName.size() << ", account " << held.account;
    }
}

TEST_F(PropertiesBadInputTest, AServiceDeletedWhileItsWindowIsOpen)
{
    const std::string name = support::UniqueName("KvPropGone");
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    made.push_back(name);
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        support::DeleteService(name);
        harness::SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv too late");
        harness::Click(dlg, IDC_APPLY);
        ASSERT_FALSE(messages.Shown().empty());
        const std::string& first = messages.Shown()[0].text;
        EXPECT_TRUE(first == commands::ChangeErrorText(ERROR_SERVICE_MARKED_FOR_DELETE, scm::ConfigPart::Base).str() ||
                    first == commands::ChangeErrorText(ERROR_SERVICE_DOES_NOT_EXIST, scm::ConfigPart::Base).str())
            << first;
        EXPECT_TRUE(dlg.IsModalRunning());
        EXPECT_EQ("Kv too late", harness::GetText(dlg, IDC_PROP_DISPLAY_NAME)) << "the entry stays for another try";
        harness::Click(dlg, IDCANCEL);
    });
}

} // namespace
