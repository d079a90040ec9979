// The properties command and window against Wine's service manager and registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "integration/PropertiesHarness.h"
#include "integration/WindowRunner.h"
#include "platform/Lsa.h"
#include "platform/Scm.h"
#include "services/commands/ConfigMessages.h"
#include "services/commands/ControlMessages.h"

namespace
{

using harness::GetText;
using harness::IsEnabled;
using harness::IsShown;
using harness::SetText;

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";
const char kScmOpenFailed[] = "Error while opening Service Control Manager.";

// Runs Wine's sc.exe with the arguments; its exit code, and its output in *output.
DWORD RunSc(const std::string& arguments, std::string* output = nullptr)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return 0xFFFFFFFF;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    std::string command = "sc.exe " + arguments;
    const BOOL started =
        ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    ::CloseHandle(writeEnd);
    std::string text;
    char chunk[512];
    DWORD got = 0;
    while (started && ::ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        text.append(chunk, got);
    ::CloseHandle(readEnd);
    DWORD code = 0xFFFFFFFF;
    if (started) {
        ::WaitForSingleObject(process.hProcess, 60000);
        ::GetExitCodeProcess(process.hProcess, &code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    if (output)
        *output = text;
    return code;
}

std::vector<std::string> Sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

class PropertiesTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        for (const std::string& name : made)
            support::DeleteService(name);
        EXPECT_EQ(0, platform::OpenLsaHandleCount());
        EXPECT_EQ(0, platform::OpenTokenCount());
        harness::PlatformTest::TearDown();
    }

    std::string Make(const char* prefix, const char* dependencies = nullptr)
    {
        const std::string name = support::UniqueName(prefix);
        EXPECT_TRUE(
            support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost, dependencies));
        made.push_back(name);
        return name;
    }

    std::vector<std::pair<std::string, UINT>> Shown() const
    {
        std::vector<std::pair<std::string, UINT>> shown;
        for (const auto& m : messages.Shown())
            shown.push_back({m.text, m.style});
        return shown;
    }

    std::vector<std::string> made;
};

TEST_F(PropertiesTest, OpensWithTheConfigurationTheScmHolds)
{
    const std::string dependency = Make("KvPropDep");
    const std::string name = Make("KvProp", (dependency + '\0' + "+KvPropGroup" + '\0').c_str());
    const auto run = harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        EXPECT_EQ(name, GetText(dlg, IDC_PROP_DISPLAY_NAME));
        EXPECT_EQ(kSvchost, GetText(dlg, IDC_PROP_PATH));
        EXPECT_EQ(0, harness::SelectedIndex(dlg, IDC_PROP_SERVICE_TYPE));
        EXPECT_EQ(4, harness::SelectedIndex(dlg, IDC_PROP_START_TYPE)); // Manual
        EXPECT_EQ(0, harness::SelectedIndex(dlg, IDC_PROP_ERROR_CONTROL));
        EXPECT_EQ(static_cast<UINT>(BST_CHECKED), ::IsDlgButtonChecked(dlg, IDC_PROP_LOCAL_SYSTEM));
        EXPECT_FALSE(IsEnabled(dlg, IDC_PROP_ACCOUNT));
        EXPECT_FALSE(IsEnabled(dlg, IDC_PROP_PASSWORD));
        EXPECT_TRUE(IsEnabled(dlg, IDC_PROP_INTERACTIVE));
        EXPECT_EQ((std::vector<std::string>{dependency, "+KvPropGroup"}),
                  harness::ListItems(::GetDlgItem(dlg, IDC_PROP_DEPENDENCIES)));
        EXPECT_EQ("Stopped", GetText(dlg, IDC_PROP_STATE));
        EXPECT_EQ("", GetText(dlg, IDC_PROP_PASSWORD));
        // The description is one of Wine's items; the others are not.
        EXPECT_TRUE(IsEnabled(dlg, IDC_PROP_DESCRIPTION));
        EXPECT_FALSE(IsShown(dlg, IDC_PROP_DESCRIPTION_NOTE));
    });
    EXPECT_TRUE(run.opened);
    EXPECT_EQ("Properties of " + name, run.caption);
    EXPECT_EQ(nullptr, run.handlesAfter[0]);
    EXPECT_EQ(nullptr, run.handlesAfter[1]);
    EXPECT_TRUE(messages.Shown().empty());
}

// What Wine 8 answers to setting the items it cannot read, straight through
// advapi32: its ANSI entry does not know the delayed start and the flag and
// answers 87 (Windows sets both); it takes failure actions. The window and
// korvaldc tell these apart from a failure by the read's 124.
TEST_F(PropertiesTest, WinesAnswersToSettingTheItemsItCannotRead)
{
    const std::string name = Make("KvPropProbe");
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_CHANGE_CONFIG | SERVICE_START);
    ASSERT_NE(nullptr, service);
    SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
    SC_ACTION restart{SC_ACTION_RESTART, 60000};
    char command[] = "";
    SERVICE_FAILURE_ACTIONSA actions{86400, nullptr, command, 1, &restart};
    SERVICE_FAILURE_ACTIONS_FLAG flag{TRUE};
    const struct {
        DWORD level;
        void* info;
        DWORD answer; // ERROR_SUCCESS: taken
    } rows[] = {
        {SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed, ERROR_INVALID_PARAMETER},
        {SERVICE_CONFIG_FAILURE_ACTIONS, &actions, ERROR_SUCCESS},
        {SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag, ERROR_INVALID_PARAMETER},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        ::SetLastError(ERROR_SUCCESS);
        const BOOL taken = ::ChangeServiceConfig2A(service, row.level, row.info);
        EXPECT_EQ(row.answer == ERROR_SUCCESS, taken != FALSE);
        if (!taken) {
            EXPECT_EQ(row.answer, ::GetLastError());
        }
    }
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
}

// Wine 8 answers ERROR_INVALID_LEVEL (124) to the delayed-start, failure-action
// and failure-action-flag queries: those items show the note and stay off, and
// the rest of the window works.
TEST_F(PropertiesTest, ItemsWineLacksAreOffWithTheirNote)
{
    const std::string name = Make("KvPropWine");
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_QUERY_CONFIG);
    BYTE buffer[1024];
    DWORD needed = 0;
    for (DWORD level : {SERVICE_CONFIG_DELAYED_AUTO_START_INFO, SERVICE_CONFIG_FAILURE_ACTIONS,
                        SERVICE_CONFIG_FAILURE_ACTIONS_FLAG}) {
        EXPECT_FALSE(::QueryServiceConfig2A(service, level, buffer, sizeof(buffer), &needed)) << level;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), ::GetLastError()) << level;
    }
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);

    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        for (int note : {IDC_PROP_START_NOTE, IDC_PROP_RECOVERY_NOTE, IDC_PROP_NON_CRASH_NOTE}) {
            EXPECT_TRUE(IsShown(dlg, note)) << note;
            EXPECT_EQ("Not supported by this system.", GetText(dlg, note));
        }
        for (int id : {IDC_PROP_FIRST_FAILURE, IDC_PROP_SECOND_FAILURE, IDC_PROP_LATER_FAILURES, IDC_PROP_RESET_DAYS,
                       IDC_PROP_RESTART_MINUTES, IDC_PROP_PROGRAM, IDC_PROP_PARAMETERS, IDC_PROP_NON_CRASH})
            EXPECT_FALSE(IsEnabled(dlg, id)) << id;
        EXPECT_TRUE(IsEnabled(dlg, IDC_PROP_START_TYPE));

        // Delayed start picked where the system has none: refused, nothing written.
        harness::SelectIndex(dlg, IDC_PROP_START_TYPE, 3);
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        EXPECT_EQ(
            (std::vector<std::pair<std::string, UINT>>{{commands::kDelayedStartNotSupported, MB_ICONEXCLAMATION}}),
            Shown());
        const auto& log = platform::CallLog();
        EXPECT_EQ(0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig));
        EXPECT_EQ(::GetDlgItem(dlg, IDC_PROP_START_TYPE), ::GetFocus());

        // Everything else still works.
        messages.Clear();
        harness::SelectIndex(dlg, IDC_PROP_START_TYPE, 2);
        SetText(dlg, IDC_PROP_DESCRIPTION, "Written beside the items Wine lacks");
        harness::Click(dlg, IDOK);
    });
    EXPECT_TRUE(messages.Shown().empty());
    const harness::RawConfig raw = harness::ReadRawConfig(name);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), raw.startType);
    EXPECT_EQ("Written beside the items Wine lacks", raw.description);
}

TEST_F(PropertiesTest, EveryFieldRoundTripsThroughTheScmAndTheRegistry)
{
    const std::string dependency = Make("KvPropDep");
    const std::string name = Make("KvPropAll");
    harness::RunPropertiesCommand(
        name,
        [&](CPropertiesDlg& dlg) {
            SetText(dlg, IDC_PROP_DISPLAY_NAME, "Korvald round trip");
            SetText(dlg, IDC_PROP_DESCRIPTION, "First line\r\nSecond line");
            SetText(dlg, IDC_PROP_PATH, std::string(kSvchost) + " -k kvtest");
            harness::SelectIndex(dlg, IDC_PROP_SERVICE_TYPE, 1);
            harness::SetChecked(dlg, IDC_PROP_INTERACTIVE, true);
            harness::SelectIndex(dlg, IDC_PROP_START_TYPE, 2);
            harness::SelectIndex(dlg, IDC_PROP_ERROR_CONTROL, 2);
            harness::Click(dlg, IDC_PROP_CHANGE_DEPENDENCIES);
            harness::Click(dlg, IDC_APPLY);
            EXPECT_TRUE(messages.Shown().empty());
            EXPECT_TRUE(dlg.IsModalRunning()) << "Apply keeps the window open";
            // What the window shows now is what it read back.
            EXPECT_EQ("Korvald round trip", GetText(dlg, IDC_PROP_DISPLAY_NAME));
            EXPECT_EQ("First line\r\nSecond line", GetText(dlg, IDC_PROP_DESCRIPTION));
            EXPECT_EQ(Sorted({dependency, "+KvPropGroupRT"}),
                      Sorted(harness::ListItems(::GetDlgItem(dlg, IDC_PROP_DEPENDENCIES))));

            // A second Apply with nothing changed writes nothing.
            platform::ResetCallLog();
            harness::Click(dlg, IDC_APPLY);
            const auto& log = platform::CallLog();
            EXPECT_EQ(0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig));
            EXPECT_EQ(0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig2));
            harness::Click(dlg, IDOK);
        },
        [&](CDependenciesDlg& deps) {
            EXPECT_TRUE(harness::ListItems(::GetDlgItem(deps, IDC_DEPENDENCY_LIST)).empty());
            ::SetDlgItemTextA(deps, IDC_SERVICES, dependency.c_str());
            harness::Click(deps, IDC_ADD_SERVICE);
            // A group of our own, as a typed "+" entry.
            ::SetDlgItemTextA(deps, IDC_SERVICES, "+KvPropGroupRT");
            harness::Click(deps, IDC_ADD_SERVICE);
            harness::Click(deps, IDOK);
        });
    EXPECT_TRUE(messages.Shown().empty());

    const harness::RawConfig raw = harness::ReadRawConfig(name);
    ASSERT_TRUE(raw.read);
    EXPECT_EQ("Korvald round trip", raw.displayName);
    EXPECT_EQ(std::string(kSvchost) + " -k kvtest", raw.path);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_SHARE_PROCESS | SERVICE_INTERACTIVE_PROCESS), raw.serviceType);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), raw.startType);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_SEVERE), raw.errorControl);
    EXPECT_EQ("First line\r\nSecond line", raw.description);
    EXPECT_EQ(Sorted({dependency, "+KvPropGroupRT"}), Sorted(raw.dependencies));

    std::string text;
    DWORD number = 0;
    ASSERT_TRUE(support::ReadString(name, "DisplayName", text));
    EXPECT_EQ("Korvald round trip", text);
    ASSERT_TRUE(support::ReadString(name, "ImagePath", text));
    EXPECT_EQ(std::string(kSvchost) + " -k kvtest", text);
    ASSERT_TRUE(support::ReadString(name, "Description", text));
    EXPECT_EQ("First line\r\nSecond line", text);
    ASSERT_TRUE(support::ReadDword(name, "Type", number));
    EXPECT_EQ(0x120u, number);
    ASSERT_TRUE(support::ReadDword(name, "Start", number));
    EXPECT_EQ(2u, number);
    ASSERT_TRUE(support::ReadDword(name, "ErrorControl", number));
    EXPECT_EQ(2u, number);
    // Wine's ChangeServiceConfig keeps every entry, unlike its CreateService.
    EXPECT_EQ(std::vector<std::string>{dependency}, support::ReadMultiString(name, "DependOnService"));
    EXPECT_EQ(std::vector<std::string>{"KvPropGroupRT"}, support::ReadMultiString(name, "DependOnGroup"));
}

// Wine's sc has create, description and query, but no qc and a config that
// refuses every option: what sc sets shows in the window, and the state the
// window shows is the one sc query reports. (sc query reads the status record,
// whose type Wine leaves as created after ChangeServiceConfig, so it cannot
// witness a type the window set; the round trip above reads the configuration.)
TEST_F(PropertiesTest, WhatScSetsShowsInTheWindow)
{
    const std::string name = support::UniqueName("KvPropSc");
    made.push_back(name);
    ASSERT_EQ(0u, RunSc("create " + name + " binpath= " + kSvchost + " displayname= \"Kv made by sc\" start= auto"));
    ASSERT_EQ(0u, RunSc("description " + name + " \"Described by sc\""));
    std::string query;
    ASSERT_EQ(0u, RunSc("query " + name, &query));
    EXPECT_NE(std::string::npos, query.find("STATE              : 1  STOPPED")) << query;
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        EXPECT_EQ("Kv made by sc", GetText(dlg, IDC_PROP_DISPLAY_NAME));
        EXPECT_EQ("Described by sc", GetText(dlg, IDC_PROP_DESCRIPTION));
        EXPECT_EQ(2, harness::SelectedIndex(dlg, IDC_PROP_START_TYPE)); // Automatic
        EXPECT_EQ(kSvchost, GetText(dlg, IDC_PROP_PATH));
        EXPECT_EQ("Stopped", GetText(dlg, IDC_PROP_STATE));
        harness::Click(dlg, IDOK);
    });
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(PropertiesTest, AnEmptiedDependencyListRemovesEveryDependency)
{
    const std::string dependency = Make("KvPropDep");
    const std::string name = Make("KvPropEmpty", (dependency + '\0' + "+KvPropG" + '\0').c_str());
    harness::RunPropertiesCommand(
        name,
        [&](CPropertiesDlg& dlg) {
            harness::Click(dlg, IDC_PROP_CHANGE_DEPENDENCIES);
            EXPECT_TRUE(harness::ListItems(::GetDlgItem(dlg, IDC_PROP_DEPENDENCIES)).empty());
            platform::ResetCallLog();
            harness::Click(dlg, IDOK);
        },
        [&](CDependenciesDlg& deps) {
            const HWND list = ::GetDlgItem(deps, IDC_DEPENDENCY_LIST);
            // The window starts with the service's list in it.
            std::vector<std::string> items = harness::ListItems(list);
            std::sort(items.begin(), items.end());
            EXPECT_EQ((std::vector<std::string>{"+KvPropG", dependency}), items);
            for (int i = 0; i < 2; ++i)
                ::SendMessageA(list, LB_SETSEL, TRUE, i);
            harness::Click(deps, IDC_REMOVE_DEPENDENCIES);
            harness::Click(deps, IDOK);
            EXPECT_FALSE(deps.IsModalRunning()) << "an emptied list is a choice here";
        });
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_TRUE(harness::ReadRawConfig(name).dependencies.empty());
    EXPECT_TRUE(support::ReadMultiString(name, "DependOnService").empty());
    EXPECT_TRUE(support::ReadMultiString(name, "DependOnGroup").empty());
}

TEST_F(PropertiesTest, DependentsByNameAndThroughTheGroup)
{
    const std::string group = support::UniqueName("KvPropGrp");
    const std::string name = Make("KvPropTarget");
    ASSERT_TRUE(harness::SetRawGroup(name, group));
    const std::string byName = Make("KvPropByName", (name + '\0').c_str());
    const std::string byGroup = Make("KvPropByGroup", ("+" + group + '\0').c_str());
    const std::string unrelated = Make("KvPropOther", "KvNoSuchService\0");
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        std::vector<std::string> dependents = harness::ListItems(::GetDlgItem(dlg, IDC_PROP_DEPENDENTS));
        std::sort(dependents.begin(), dependents.end());
        std::vector<std::string> expected = {byName, byGroup};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, dependents);
        // The SCM's own answer under Wine: none, which is why they are computed.
        SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_ENUMERATE_DEPENDENTS);
        DWORD needed = 0, count = 99;
        ENUM_SERVICE_STATUSA buffer[8];
        ::EnumDependentServicesA(service, SERVICE_STATE_ALL, buffer, sizeof(buffer), &needed, &count);
        EXPECT_EQ(0u, count);
        ::CloseServiceHandle(service);
        ::CloseServiceHandle(scm);
        harness::Click(dlg, IDCANCEL);
    });
}

TEST_F(PropertiesTest, EachAccountKindGoesToTheScmByItsName)
{
    const std::string name = Make("KvPropAcct");
    char user[256] = {};
    DWORD userSize = sizeof(user);
    ASSERT_TRUE(::GetUserNameA(user, &userSize));
    struct Row {
        int radio;
        std::string typed;
        std::string held;
        std::vector<std::pair<std::string, UINT>> shown;
    };
    const std::string named = std::string(".\\") + user;
    const Row rows[] = {
        {IDC_PROP_LOCAL_SERVICE, "", "NT AUTHORITY\\LocalService", {}},
        {IDC_PROP_NETWORK_SERVICE, "", "NT AUTHORITY\\NetworkService", {}},
        // A bare name is a local account; the right is granted once the SCM took it.
        {IDC_PROP_THIS_ACCOUNT,
         user,
         named,
         {{commands::LogonRightGrantedText(named.c_str()).str(), MB_ICONINFORMATION}}},
        {IDC_PROP_LOCAL_SYSTEM, "", "LocalSystem", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.held);
        messages.Clear();
        harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
            harness::ChooseRadio(dlg, row.radio);
            const bool namedAccount = row.radio == IDC_PROP_THIS_ACCOUNT;
            EXPECT_EQ(namedAccount, IsEnabled(dlg, IDC_PROP_ACCOUNT));
            EXPECT_EQ(namedAccount, IsEnabled(dlg, IDC_PROP_PASSWORD));
            EXPECT_EQ(row.radio == IDC_PROP_LOCAL_SYSTEM, IsEnabled(dlg, IDC_PROP_INTERACTIVE));
            if (namedAccount) {
                SetText(dlg, IDC_PROP_ACCOUNT, row.typed);
                SetText(dlg, IDC_PROP_PASSWORD, "s3cret!");
                SetText(dlg, IDC_PROP_CONFIRM, "s3cret!");
            }
            harness::Click(dlg, IDOK);
        });
        EXPECT_EQ(row.shown, Shown());
        EXPECT_EQ(row.held, harness::ReadRawConfig(name).account);
        std::string objectName;
        ASSERT_TRUE(support::ReadString(name, "ObjectName", objectName));
        EXPECT_EQ(row.held, objectName);
    }
}

TEST_F(PropertiesTest, InteractiveIsOnlyForLocalSystem)
{
    const std::string name = Make("KvPropInter");
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        harness::SetChecked(dlg, IDC_PROP_INTERACTIVE, true);
        harness::ChooseRadio(dlg, IDC_PROP_LOCAL_SERVICE);
        EXPECT_FALSE(IsEnabled(dlg, IDC_PROP_INTERACTIVE));
        EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), ::IsDlgButtonChecked(dlg, IDC_PROP_INTERACTIVE));
        harness::Click(dlg, IDOK);
    });
    EXPECT_TRUE(messages.Shown().empty());
    const harness::RawConfig raw = harness::ReadRawConfig(name);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS), raw.serviceType);
    EXPECT_EQ("NT AUTHORITY\\LocalService", raw.account);
}

TEST_F(PropertiesTest, OpenFailuresAreReportedAsTheControlCommandsWithNoWindow)
{
    const std::string name = Make("KvPropOpen");
    struct Row {
        platform::Call call;
        DWORD error;
        std::string text;
    };
    const Row rows[] = {
        {platform::Call::OpenSCManager, ERROR_ACCESS_DENIED, kScmOpenFailed},
        {platform::Call::OpenService, ERROR_ACCESS_DENIED, commands::OpenServiceErrorText(ERROR_ACCESS_DENIED).str()},
        {platform::Call::OpenService, ERROR_INVALID_NAME, commands::OpenServiceErrorText(ERROR_INVALID_NAME).str()},
        {platform::Call::OpenService, ERROR_SERVICE_DOES_NOT_EXIST,
         commands::OpenServiceErrorText(ERROR_SERVICE_DOES_NOT_EXIST).str()},
        {platform::Call::OpenService, ERROR_GEN_FAILURE, commands::OpenServiceErrorText(ERROR_GEN_FAILURE).str()},
        // The configuration cannot be read: the window ends before it is shown.
        {platform::Call::QueryServiceConfig, ERROR_ACCESS_DENIED, commands::ReadErrorText(ERROR_ACCESS_DENIED).str()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        messages.Clear();
        platform::InjectFault(row.call, 1, row.error);
        const auto run =
            harness::RunPropertiesCommand(name, [](CPropertiesDlg&) { ADD_FAILURE() << "the window was shown"; });
        platform::ClearFaults();
        EXPECT_FALSE(run.shown);
        EXPECT_EQ((std::vector<std::pair<std::string, UINT>>{{row.text, MB_ICONSTOP}}), Shown());
        EXPECT_EQ(nullptr, run.handlesAfter[0]);
        EXPECT_EQ(nullptr, run.handlesAfter[1]);
        EXPECT_EQ(0, platform::OpenScHandleCount());
    }
    // The open failure of a missing service, for real.
    messages.Clear();
    harness::RunPropertiesCommand("KvPropNoSuchService", [](CPropertiesDlg&) { ADD_FAILURE(); });
    EXPECT_EQ((std::vector<std::pair<std::string, UINT>>{
                  {commands::OpenServiceErrorText(ERROR_SERVICE_DOES_NOT_EXIST).str(), MB_ICONSTOP}}),
              Shown());
}

// A failed write names its item; the window stays open, shows what the SCM now
// holds, and keeps the entries of the items not written.
TEST_F(PropertiesTest, AFailedWriteKeepsTheUnwrittenEntries)
{
    const std::string name = Make("KvPropFail");
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv written first");
        SetText(dlg, IDC_PROP_DESCRIPTION, "Kv refused");
        platform::InjectFault(platform::Call::ChangeServiceConfig2, 1, ERROR_ACCESS_DENIED);
        harness::Click(dlg, IDOK);
        EXPECT_TRUE(dlg.IsModalRunning());
        EXPECT_EQ(
            (std::vector<std::pair<std::string, UINT>>{
                {commands::ChangeErrorText(ERROR_ACCESS_DENIED, scm::ConfigPart::Description).str(), MB_ICONSTOP}}),
            Shown());
        EXPECT_EQ("Error while changing the service.\rError type:\r\t" +
                      commands::SystemText(ERROR_ACCESS_DENIED).str() + "\rFailed item: the description.",
                  messages.Shown()[0].text);
        EXPECT_EQ("Kv written first", GetText(dlg, IDC_PROP_DISPLAY_NAME));
        EXPECT_EQ("Kv refused", GetText(dlg, IDC_PROP_DESCRIPTION));
        // The next OK writes only what is still to write.
        messages.Clear();
        platform::ResetCallLog();
        harness::Click(dlg, IDOK);
        const auto& log = platform::CallLog();
        EXPECT_EQ(0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig));
        EXPECT_EQ(1, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig2));
    });
    EXPECT_TRUE(messages.Shown().empty());
    const harness::RawConfig raw = harness::ReadRawConfig(name);
    EXPECT_EQ("Kv written first", raw.displayName);
    EXPECT_EQ("Kv refused", raw.description);

    // The base call failing: nothing after it is tried.
    messages.Clear();
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv never");
        SetText(dlg, IDC_PROP_DESCRIPTION, "Kv never either");
        platform::InjectFault(platform::Call::ChangeServiceConfig, 1, ERROR_SERVICE_DATABASE_LOCKED);
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        const auto& log = platform::CallLog();
        EXPECT_EQ(0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig2));
        EXPECT_EQ("Kv never", GetText(dlg, IDC_PROP_DISPLAY_NAME));
        EXPECT_EQ("Kv never either", GetText(dlg, IDC_PROP_DESCRIPTION));
        harness::Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(
        (std::vector<std::pair<std::string, UINT>>{
            {commands::ChangeErrorText(ERROR_SERVICE_DATABASE_LOCKED, scm::ConfigPart::Base).str(), MB_ICONSTOP}}),
        Shown());
    EXPECT_EQ("Kv written first", harness::ReadRawConfig(name).displayName);
}

// Stands in a system that has the recovery items: the rest is read from Wine's
// SCM, which then answers the writes itself.
class RecoveryPropertiesDlg : public CPropertiesDlg
{
  public:
    using CPropertiesDlg::CPropertiesDlg;

  protected:
    DWORD ReadConfig(scm::ServiceConfig* config) override
    {
        const DWORD error = CPropertiesDlg::ReadConfig(config);
        scm::FailureActions failure;
        failure.resetPeriod = 86400;
        failure.actions = {{SC_ACTION_RESTART, 60000}};
        config->failureActions = {scm::ItemState::Read, 0, failure};
        config->failureActionsOnNonCrashFailures = {scm::ItemState::Read, 0, false};
        return error;
    }
};

class RecoveryTest : public PropertiesTest
{
  protected:
    void RunRecoveryWindow(const std::string& name, const std::function<void(CPropertiesDlg&)>& script)
    {
        platform::ScHandle scm(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        platform::ScHandle service(platform::OpenServiceA(scm.get(), name.c_str(), scm::kConfigReadAccess));
        ASSERT_TRUE(service);
        RecoveryPropertiesDlg dialog(scm.get(), service.get(), name.c_str());
        CDialog::ModalHook previous = CDialog::SetModalHook([&](CDialog& d, bool starting) {
            if (starting && &d == &dialog) {
                script(dialog);
                if (dialog.IsModalRunning())
                    dialog.EndDialog(IDCANCEL);
            }
        });
        dialog.DoModal();
        CDialog::SetModalHook(std::move(previous));
    }
};

TEST_F(RecoveryTest, NumbersOutOfRangeAreRefusedWithTheFocusOnTheirBox)
{
    const std::string name = Make("KvPropNum");
    struct Row {
        int box;
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {IDC_PROP_RESET_DAYS, "49711", commands::kResetDaysInvalid},
        {IDC_PROP_RESET_DAYS, "-1", commands::kResetDaysInvalid},
        {IDC_PROP_RESET_DAYS, "", commands::kResetDaysInvalid},
        {IDC_PROP_RESET_DAYS, "1.5", commands::kResetDaysInvalid},
        {IDC_PROP_RESTART_MINUTES, "71583", commands::kRestartMinutesInvalid},
        {IDC_PROP_RESTART_MINUTES, "ten", commands::kRestartMinutesInvalid},
        {IDC_PROP_RESTART_MINUTES, "4294967296", commands::kRestartMinutesInvalid},
    };
    RunRecoveryWindow(name, [&](CPropertiesDlg& dlg) {
        EXPECT_TRUE(IsEnabled(dlg, IDC_PROP_RESET_DAYS));
        EXPECT_EQ("1", GetText(dlg, IDC_PROP_RESET_DAYS));
        EXPECT_EQ("1", GetText(dlg, IDC_PROP_RESTART_MINUTES));
        EXPECT_EQ(1, harness::SelectedIndex(dlg, IDC_PROP_FIRST_FAILURE));
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            messages.Clear();
            SetText(dlg, IDC_PROP_RESET_DAYS, "1");
            SetText(dlg, IDC_PROP_RESTART_MINUTES, "1");
            SetText(dlg, row.box, row.text);
            SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv must not be written");
            platform::ResetCallLog();
            harness::Click(dlg, IDOK);
            EXPECT_TRUE(dlg.IsModalRunning());
            EXPECT_EQ((std::vector<std::pair<std::string, UINT>>{{row.message, MB_ICONEXCLAMATION}}), Shown());
            EXPECT_EQ(::GetDlgItem(dlg, row.box), ::GetFocus());
            const auto& log = platform::CallLog();
            EXPECT_EQ(0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig));
            EXPECT_EQ(0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig2));
        }
    });
    EXPECT_EQ(name, harness::ReadRawConfig(name).displayName);
}

// Wine cannot read failure actions back (124) but takes them when they are set;
// a restart of the computer is set with the shutdown privilege enabled for the call.
TEST_F(RecoveryTest, RecoveryActionsGoToTheScmWithTheShutdownPrivilegeForARestart)
{
    const std::string name = Make("KvPropRec");
    RunRecoveryWindow(name, [&](CPropertiesDlg& dlg) {
        harness::SelectIndex(dlg, IDC_PROP_SECOND_FAILURE, 2);
        harness::SelectIndex(dlg, IDC_PROP_LATER_FAILURES, 3);
        SetText(dlg, IDC_PROP_RESET_DAYS, "49710");
        SetText(dlg, IDC_PROP_RESTART_MINUTES, "71582");
        SetText(dlg, IDC_PROP_PROGRAM, "C:\\Program Files\\notify.exe");
        platform::ResetCallLog();
        harness::Click(dlg, IDOK);
        EXPECT_FALSE(dlg.IsModalRunning());
    });
    EXPECT_TRUE(messages.Shown().empty());
    const auto& log = platform::CallLog();
    EXPECT_EQ(0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig));
    EXPECT_EQ(1, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig2));
    const auto privilege = std::find(log.begin(), log.end(), platform::Call::OpenProcessToken);
    const auto change = std::find(log.begin(), log.end(), platform::Call::ChangeServiceConfig2);
    EXPECT_TRUE(privilege < change) << "the privilege is enabled before the call";
    EXPECT_EQ(1, std::count(log.begin(), log.end(), platform::Call::LookupPrivilegeValue));
    EXPECT_GE(std::count(log.begin(), log.end(), platform::Call::AdjustTokenPrivileges), 1);
}

// A refused write of an item the window read. Only an answer of 124 says the
// system has no such item: its answer is shown, the item goes off with its
// note, the other items are written all the same and nothing is left to write.
// Any other answer is a failure like any other: its message, the item stays on
// with what the user entered, and OK tries it again. Wine answers 87 to setting
// the flag and takes the failure actions; faults stand in for the other answers.
TEST_F(RecoveryTest, OnlyInvalidLevelTurnsAnItemOffAndAnyOtherRefusalIsAFailure)
{
    const struct {
        const char* what;
        scm::ConfigPart part;
        int control; // what the user changes, and what goes off
        int note;
        DWORD fault; // the write's answer; 0: Wine's own
        DWORD answer;
        bool notSupported;
        int rewrites; // extended writes made by the next OK
    } rows[] = {
        {"Wine's 87 to the flag", scm::ConfigPart::FailureActionsFlag, IDC_PROP_NON_CRASH, IDC_PROP_NON_CRASH_NOTE, 0,
         ERROR_INVALID_PARAMETER, false, 1},
        {"an 87 to the failure actions", scm::ConfigPart::FailureActions, IDC_PROP_SECOND_FAILURE,
         IDC_PROP_RECOVERY_NOTE, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER, false, 1},
        {"a 124 to the flag", scm::ConfigPart::FailureActionsFlag, IDC_PROP_NON_CRASH, IDC_PROP_NON_CRASH_NOTE,
         ERROR_INVALID_LEVEL, ERROR_INVALID_LEVEL, true, 0},
        {"a 124 to the failure actions", scm::ConfigPart::FailureActions, IDC_PROP_SECOND_FAILURE,
         IDC_PROP_RECOVERY_NOTE, ERROR_INVALID_LEVEL, ERROR_INVALID_LEVEL, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = Make("KvPropFlag");
        const std::string renamed = name + " written anyway"; // display names are unique
        messages.Clear();
        RunRecoveryWindow(name, [&](CPropertiesDlg& dlg) {
            EXPECT_TRUE(IsEnabled(dlg, row.control));
            EXPECT_FALSE(IsShown(dlg, row.note));
            if (row.control == IDC_PROP_NON_CRASH)
                harness::SetChecked(dlg, IDC_PROP_NON_CRASH, true);
            else
                harness::SelectIndex(dlg, row.control, 2);
            SetText(dlg, IDC_PROP_DISPLAY_NAME, renamed);
            if (row.fault)
                platform::InjectFault(platform::Call::ChangeServiceConfig2, 1, row.fault);
            harness::Click(dlg, IDOK);
            platform::ClearFaults();
            EXPECT_TRUE(dlg.IsModalRunning());
            EXPECT_EQ((std::vector<std::pair<std::string, UINT>>{
                          {commands::ChangeErrorText(row.answer, row.part).str(), MB_ICONSTOP}}),
                      Shown());
            EXPECT_EQ(!row.notSupported, IsEnabled(dlg, row.control));
            EXPECT_EQ(row.notSupported, IsShown(dlg, row.note));
            EXPECT_EQ(renamed, GetText(dlg, IDC_PROP_DISPLAY_NAME));
            // An item that is not supported is left; a failed one is tried again.
            messages.Clear();
            platform::ResetCallLog();
            harness::Click(dlg, IDOK);
            const auto& log = platform::CallLog();
            EXPECT_EQ(row.rewrites, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig2));
            EXPECT_EQ(0, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig)) << "written before";
            const bool failsAgain = row.rewrites > 0 && row.fault == 0;
            EXPECT_EQ(failsAgain, dlg.IsModalRunning());
            EXPECT_EQ(failsAgain, !messages.Shown().empty());
        });
        EXPECT_EQ(renamed, harness::ReadRawConfig(name).displayName);
    }
}

} // namespace
