// The properties window opens a service only to read it, and asks for the
// rights to write at Apply, for what was changed, before anything is written.
// A protected service or a standard user is shown everything; Apply then
// tells the system's refusal and leaves the service and its key as they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "integration/PropertiesHarness.h"
#include "platform/Scm.h"
#include "services/commands/ConfigMessages.h"
#include "services/hosting/HostedInstall.h"
#include "services/hosting/HostedSettings.h"

namespace
{

using harness::GetText;
using harness::IsEnabled;
using harness::SetText;

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";
const char kDescription[] = "KvAccess description";

using Messages = std::vector<std::pair<std::string, UINT>>;

int Count(platform::Call call)
{
    const auto& log = platform::CallLog();
    return static_cast<int>(std::count(log.begin(), log.end(), call));
}

// Calls that change the service or its values, tried since the log was reset.
int Writes()
{
    return Count(platform::Call::ChangeServiceConfig) + Count(platform::Call::ChangeServiceConfig2) +
           Count(platform::Call::RegSetValueEx) + Count(platform::Call::RegDeleteValue) +
           Count(platform::Call::RegDeleteTree);
}

std::string StoredStdout(const std::string& name)
{
    std::string text = "<none>";
    support::ReadString(name + "\\Parameters", hosted::kAppStdout, text);
    return text;
}

class PropertiesAccessTest : public harness::PlatformTest
{
  protected:
    std::string MakePlain()
    {
        const std::string name = cleanup.Add(support::UniqueName("KvPropAccess"));
        EXPECT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
        return name;
    }

    std::string MakeHosted()
    {
        const std::string name = cleanup.Add(support::UniqueName("KvPropAccessHosted"));
        hosted::HostedServiceForm form;
        form.name = name;
        form.displayName = name;
        form.program = support::BinDir() + "\\kv_console.exe";
        platform::ScHandle scm(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        const hosted::HostedInstallResult result =
            hosted::InstallHostedService(scm.get(), form, hosted::HostProgramPath());
        EXPECT_EQ(hosted::HostedInstallStep::Done, result.step) << result.error;
        return name;
    }

    void Describe(const std::string& name)
    {
        platform::ScHandle scm(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        platform::ScHandle service(platform::OpenServiceA(scm.get(), name.c_str(), SERVICE_CHANGE_CONFIG));
        ASSERT_TRUE(service);
        std::string text = kDescription;
        SERVICE_DESCRIPTIONA info{&text[0]};
        ASSERT_TRUE(platform::ChangeServiceConfig2A(service.get(), SERVICE_CONFIG_DESCRIPTION, &info));
    }

    Messages Shown() const
    {
        Messages shown;
        for (const auto& m : messages.Shown())
            shown.push_back({m.text, m.style});
        return shown;
    }

    support::ServiceCleanup cleanup;
};

// Who may only look is shown the whole configuration, as an administrator is.
TEST_F(PropertiesAccessTest, AServiceThatMayOnlyBeReadOpensWithItsValuesShown)
{
    const std::string name = MakePlain();
    Describe(name);
    for (const bool protectedService : {true, false}) {
        SCOPED_TRACE(protectedService ? "a protected service" : "a standard user");
        platform::SetProtectedService(protectedService ? name : "");
        platform::SetStandardUser(!protectedService);
        messages.Clear();
        platform::ResetCallLog();
        const auto run = harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
            EXPECT_EQ(name, GetText(dlg, IDC_PROP_DISPLAY_NAME));
            EXPECT_EQ(kSvchost, GetText(dlg, IDC_PROP_PATH));
            EXPECT_EQ(kDescription, GetText(dlg, IDC_PROP_DESCRIPTION));
            EXPECT_TRUE(IsEnabled(dlg, IDC_PROP_DESCRIPTION));
            EXPECT_EQ(4, harness::SelectedIndex(dlg, IDC_PROP_START_TYPE)); // Manual
            EXPECT_EQ("Stopped", GetText(dlg, IDC_PROP_STATE));
        });
        EXPECT_TRUE(run.opened);
        EXPECT_TRUE(run.shown);
        EXPECT_EQ(Messages{}, Shown());
        // Opening writes nothing, nor asks to.
        EXPECT_EQ(0, Writes());
    }
}

// Apply on a protected service: the open for writing is refused with 5, told
// as the failed change of the first item to write, and nothing is written.
TEST_F(PropertiesAccessTest, ApplyOnAProtectedServiceTellsTheRefusalAndWritesNothing)
{
    struct Case {
        const char* what;
        std::function<void(HWND)> edit;
        // What the window shows after the refusal: the entries as typed.
        std::function<void(HWND)> expectShown;
        scm::ConfigPart refused; // the first item the change writes
    };
    const Case cases[] = {
        {"display name and description",
         [](HWND dlg) {
             SetText(dlg, IDC_PROP_DISPLAY_NAME, "KvAccess new name");
             SetText(dlg, IDC_PROP_DESCRIPTION, "KvAccess new description");
         },
         [](HWND dlg) {
             EXPECT_EQ("KvAccess new name", GetText(dlg, IDC_PROP_DISPLAY_NAME));
             EXPECT_EQ("KvAccess new description", GetText(dlg, IDC_PROP_DESCRIPTION));
         },
         scm::ConfigPart::Base},
        {"start type", [](HWND dlg) { harness::SelectIndex(dlg, IDC_PROP_START_TYPE, 5); },
         [](HWND dlg) { EXPECT_EQ(5, harness::SelectedIndex(dlg, IDC_PROP_START_TYPE)); }, scm::ConfigPart::Base},
        {"description alone", [](HWND dlg) { SetText(dlg, IDC_PROP_DESCRIPTION, "KvAccess new description"); },
         [](HWND dlg) { EXPECT_EQ("KvAccess new description", GetText(dlg, IDC_PROP_DESCRIPTION)); },
         scm::ConfigPart::Description},
    };
    const std::string name = MakePlain();
    Describe(name);
    const harness::RawConfig before = harness::ReadRawConfig(name);
    ASSERT_TRUE(before.read);
    platform::SetProtectedService(name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        const auto run = harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
            c.edit(dlg);
            platform::ResetCallLog();
            harness::Click(dlg, IDC_APPLY);
            EXPECT_TRUE(dlg.IsModalRunning()) << "the window stays open with the entries";
            EXPECT_EQ(0, Writes());
            c.expectShown(dlg);
        });
        EXPECT_TRUE(run.shown);
        EXPECT_EQ((Messages{{commands::ChangeErrorText(ERROR_ACCESS_DENIED, c.refused).str(), MB_ICONSTOP}}), Shown());
        const harness::RawConfig after = harness::ReadRawConfig(name);
        EXPECT_EQ(before.displayName, after.displayName);
        EXPECT_EQ(before.description, after.description);
        EXPECT_EQ(before.startType, after.startType);
    }
}

// A hosted service and a standard user: the host's settings live in a key of
// the machine, which a standard user may read but not write. The window shows
// them; Apply opens everything it writes first, so the refusal of the key
// leaves the SCM's items unwritten too, and the refusal of the service leaves
// the key alone.
TEST_F(PropertiesAccessTest, ApplyAsAStandardUserLeavesAHostedServiceAsItWas)
{
    struct Case {
        const char* what;
        bool displayName;
        Messages expected;
    };
    const Case cases[] = {
        {"a setting alone",
         false,
         {{commands::HostedChangeErrorText(ERROR_ACCESS_DENIED, "Parameters").str(), MB_ICONSTOP}}},
        {"a setting and the display name",
         true,
         {{commands::ChangeErrorText(ERROR_ACCESS_DENIED, scm::ConfigPart::Base).str(), MB_ICONSTOP}}},
    };
    const std::string name = MakeHosted();
    const std::string stdoutBefore = StoredStdout(name);
    platform::SetStandardUser(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        const auto run = harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
            EXPECT_TRUE(IsEnabled(dlg, IDC_HOSTED_STDOUT)) << "the settings were read";
            EXPECT_EQ(support::BinDir() + "\\kv_console.exe", GetText(dlg, IDC_HOSTED_APPLICATION));
            SetText(dlg, IDC_HOSTED_STDOUT, "C:\\kv-access.log");
            if (c.displayName)
                SetText(dlg, IDC_PROP_DISPLAY_NAME, "KvAccess new name");
            platform::ResetCallLog();
            harness::Click(dlg, IDOK);
            EXPECT_TRUE(dlg.IsModalRunning()) << "OK keeps the window open after a refusal";
            EXPECT_EQ(0, Writes());
            EXPECT_EQ("C:\\kv-access.log", GetText(dlg, IDC_HOSTED_STDOUT));
        });
        EXPECT_TRUE(run.shown);
        EXPECT_EQ(c.expected, Shown());
        EXPECT_EQ(stdoutBefore, StoredStdout(name));
        EXPECT_EQ(name, harness::ReadRawConfig(name).displayName);
    }
}

// Whoever may write still writes as before: the SCM's item and the host's setting.
TEST_F(PropertiesAccessTest, ApplyOnAServiceThatMayBeChangedWritesAsBefore)
{
    const std::string name = MakeHosted();
    const auto run = harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        SetText(dlg, IDC_PROP_DISPLAY_NAME, "KvAccess new name");
        SetText(dlg, IDC_HOSTED_STDOUT, "C:\\kv-access.log");
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        // One open for the write, then the write itself.
        EXPECT_EQ(1, Count(platform::Call::OpenService));
        EXPECT_EQ(1, Count(platform::Call::ChangeServiceConfig));
        EXPECT_EQ(0, Count(platform::Call::ChangeServiceConfig2));
        EXPECT_EQ("KvAccess new name", GetText(dlg, IDC_PROP_DISPLAY_NAME));
    });
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(Messages{}, Shown());
    EXPECT_EQ("KvAccess new name", harness::ReadRawConfig(name).displayName);
    EXPECT_EQ("C:\\kv-access.log", StoredStdout(name));
}

} // namespace
