// Rights asked against rights used: the platform layer records, per handle,
// what it was opened with and what its calls needed (as Windows checks each
// call), and a handle that asked for a right no call used fails, except the
// masks the windows have always asked and rights asked for a failure path
// alone (support/RightsCheck.h lists them with the reason).
#include <windows.h>

#include <string>
#include <vector>

#include "integration/Harness.h"
#include "integration/WindowRunner.h"
#include "platform/Faults.h"
#include "platform/Registry.h"
#include "platform/Scm.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"
#include "support/Names.h"
#include "support/RightsCheck.h"
#include "support/Scm.h"

namespace
{

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

std::vector<support::HandleRightsLine> Recorded()
{
    std::vector<support::HandleRightsLine> lines;
    for (const platform::HandleRights& handle : platform::HandleRightsRecord())
        lines.push_back({handle.kind, handle.name, handle.asked, handle.used});
    return lines;
}

// The rights a fault names as asked for nothing ("asked for X, which no call used").
std::string Unused(const std::string& fault)
{
    const std::string start = "asked for ", end = ", which no call used";
    const size_t from = fault.find(start), to = fault.find(end);
    return from == std::string::npos || to == std::string::npos
               ? std::string()
               : fault.substr(from + start.size(), to - from - start.size());
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    return joined;
}

class RightsUsedTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        name = cleanup.Add(support::UniqueName("KvUsed"));
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
        platform::ResetHandleRights();
    }

    support::ServiceCleanup cleanup;
    std::string name;
};

TEST_F(RightsUsedTest, EachCallIsRecordedAsUsingTheRightWindowsChecksForIt)
{
    struct Row {
        const char* call;
        DWORD used;
        std::function<void(SC_HANDLE)> run;
    };
    SERVICE_STATUS status = {};
    BYTE buffer[8192];
    DWORD needed = 0;
    const Row rows[] = {
        {"QueryServiceStatus", SERVICE_QUERY_STATUS, [&](SC_HANDLE s) { platform::QueryServiceStatus(s, &status); }},
        {"QueryServiceConfigA", SERVICE_QUERY_CONFIG,
         [&](SC_HANDLE s) {
             platform::QueryServiceConfigA(s, reinterpret_cast<LPQUERY_SERVICE_CONFIGA>(buffer), sizeof buffer,
                                           &needed);
         }},
        {"ChangeServiceConfigA", SERVICE_CHANGE_CONFIG,
         [&](SC_HANDLE s) {
             platform::ChangeServiceConfigA(s, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"QueryServiceObjectSecurity", READ_CONTROL,
         [&](SC_HANDLE s) {
             platform::QueryServiceObjectSecurity(s, DACL_SECURITY_INFORMATION, buffer, sizeof buffer, &needed);
         }},
        {"ControlService interrogate", SERVICE_INTERROGATE,
         [&](SC_HANDLE s) { platform::ControlService(s, SERVICE_CONTROL_INTERROGATE, &status); }},
        {"ControlService 128", SERVICE_USER_DEFINED_CONTROL,
         [&](SC_HANDLE s) { platform::ControlService(s, 128, &status); }},
        {"ControlService stop", SERVICE_STOP,
         [&](SC_HANDLE s) { platform::ControlService(s, SERVICE_CONTROL_STOP, &status); }},
        // Last: the service is gone once its handles are closed.
        {"DeleteService", DELETE, [&](SC_HANDLE s) { platform::DeleteService(s); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        platform::ResetHandleRights();
        {
            const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
            const platform::ScHandle service = scm::OpenNamedService(scManager.get(), name, SERVICE_ALL_ACCESS);
            ASSERT_TRUE(service);
            row.run(service.get());
        }
        const std::vector<platform::HandleRights>& record = platform::HandleRightsRecord();
        ASSERT_EQ(2u, record.size());
        EXPECT_STREQ("scm", record[0].kind);
        EXPECT_EQ(static_cast<DWORD>(SC_MANAGER_CONNECT), record[0].used) << "opening the service";
        EXPECT_STREQ("service", record[1].kind);
        EXPECT_EQ(name, record[1].name);
        EXPECT_EQ(static_cast<DWORD>(SERVICE_ALL_ACCESS), record[1].asked);
        EXPECT_EQ(row.used, record[1].used);
    }
}

TEST_F(RightsUsedTest, EachKeyCallIsRecordedAsUsingItsRight)
{
    const std::string path = scm::ServiceKeyPath(name);
    platform::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, key.put()));
    DWORD value = 1, type = 0, size = sizeof value;
    platform::RegQueryValueExA(key.get(), "Start", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    EXPECT_EQ(static_cast<DWORD>(KEY_QUERY_VALUE), platform::HandleRightsRecord().back().used);
    platform::RegSetValueExA(key.get(), "KvUsed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    EXPECT_EQ(static_cast<DWORD>(KEY_QUERY_VALUE | KEY_SET_VALUE), platform::HandleRightsRecord().back().used);
    {
        // Opening a key that is there needs nothing of its parent; making one does.
        platform::RegKey opened;
        ASSERT_EQ(ERROR_SUCCESS, platform::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                                           KEY_QUERY_VALUE, nullptr, opened.put(), nullptr));
        EXPECT_EQ(static_cast<DWORD>(KEY_QUERY_VALUE | KEY_SET_VALUE), platform::HandleRightsRecord()[0].used);
        platform::RegKey made;
        DWORD disposition = 0;
        ASSERT_EQ(ERROR_SUCCESS, platform::RegCreateKeyExA(key.get(), "KvUsedSub", 0, nullptr, 0, KEY_QUERY_VALUE,
                                                           nullptr, made.put(), &disposition));
        EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
        EXPECT_EQ(static_cast<DWORD>(KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY),
                  platform::HandleRightsRecord()[0].used);
        EXPECT_EQ("KvUsedSub", platform::HandleRightsRecord().back().name);
    }
    EXPECT_EQ(ERROR_SUCCESS, platform::RegDeleteTreeA(key.get(), "KvUsedSub"));
}

TEST_F(RightsUsedTest, TheCheckFailsAHandleThatAsksForMoreThanItsCallsUse)
{
    // A planted SERVICE_ALL_ACCESS where a status query is all the work.
    {
        const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scManager.get(), name, SERVICE_ALL_ACCESS);
        SERVICE_STATUS status = {};
        ASSERT_TRUE(platform::QueryServiceStatus(service.get(), &status));
    }
    std::vector<std::string> faults = support::OverAskedRights("korvaldc status", Recorded());
    ASSERT_EQ(1u, faults.size()) << Join(faults);
    EXPECT_EQ("SERVICE_QUERY_CONFIG|SERVICE_CHANGE_CONFIG|SERVICE_ENUMERATE_DEPENDENTS|SERVICE_START|SERVICE_STOP|"
              "SERVICE_PAUSE_CONTINUE|SERVICE_INTERROGATE|SERVICE_USER_DEFINED_CONTROL|DELETE|READ_CONTROL|WRITE_DAC|"
              "WRITE_OWNER",
              Unused(faults[0]));
    EXPECT_NE(std::string::npos, faults[0].find(name)) << faults[0];
    // A mask a window has always asked passes in that window's command only.
    EXPECT_TRUE(support::OverAskedRights("main window uninstall", Recorded()).empty());
    EXPECT_EQ(1u, support::OverAskedRights("korvaldc uninstall", Recorded()).size());

    // Generic rights are what they map to: GENERIC_READ of a service holds
    // more than a status query uses.
    platform::ResetHandleRights();
    {
        const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scManager.get(), name, GENERIC_READ);
        SERVICE_STATUS status = {};
        ASSERT_TRUE(platform::QueryServiceStatus(service.get(), &status));
    }
    faults = support::OverAskedRights("korvaldc status", Recorded());
    ASSERT_EQ(1u, faults.size()) << Join(faults);
    EXPECT_EQ("SERVICE_QUERY_CONFIG|SERVICE_ENUMERATE_DEPENDENTS|SERVICE_INTERROGATE|READ_CONTROL", Unused(faults[0]));

    // KEY_READ to read one value asks for listing and notifying too.
    platform::ResetHandleRights();
    {
        platform::RegKey key;
        ASSERT_EQ(ERROR_SUCCESS, platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, scm::ServiceKeyPath(name).c_str(), 0,
                                                         KEY_READ, key.put()));
        DWORD value = 0, type = 0, size = sizeof value;
        platform::RegQueryValueExA(key.get(), "Start", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    }
    faults = support::OverAskedRights("korvaldc config", Recorded());
    ASSERT_EQ(1u, faults.size()) << Join(faults);
    EXPECT_EQ("KEY_ENUMERATE_SUB_KEYS|KEY_NOTIFY|READ_CONTROL", Unused(faults[0]));

    // Exactly what the calls use passes.
    platform::ResetHandleRights();
    {
        const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scManager.get(), name, SERVICE_QUERY_STATUS);
        SERVICE_STATUS status = {};
        ASSERT_TRUE(platform::QueryServiceStatus(service.get(), &status));
    }
    EXPECT_TRUE(support::OverAskedRights("korvaldc status", Recorded()).empty());
}

class WindowRightsTest : public RightsUsedTest
{
  protected:
    // Runs the command on an open main window, its opening not counted.
    template <class Command> std::vector<std::string> Run(const harness::Form& form, Command command)
    {
        std::vector<support::HandleRightsLine> record;
        runner.RunMainWindow([&](CInstallerDlg& dialog) {
            harness::FillForm(dialog, form);
            platform::ResetHandleRights();
            (dialog.*command)();
            record = Recorded();
        });
        return record.empty()
                   ? std::vector<std::string>{"no handle recorded"}
                   : support::OverAskedRights(std::vector<std::string>{commandName, "dependencies window"}, record);
    }

    harness::Form ServiceForm(const std::string& service)
    {
        harness::Form form;
        form.name = service;
        form.displayName = service;
        form.path = kSvchost;
        return form;
    }

    harness::WindowRunner runner;
    std::string commandName;
};

TEST_F(WindowRightsTest, TheMainWindowsCommandsAskWhatTheyUseOrWhatTheyHaveAlwaysAsked)
{
    // Its opening: the name box's list.
    std::vector<support::HandleRightsLine> opening;
    runner.RunMainWindow([&](CInstallerDlg&) { opening = Recorded(); });
    EXPECT_FALSE(opening.empty());
    EXPECT_EQ("", Join(support::OverAskedRights("main window open", opening)));

    commandName = "main window install";
    harness::Form plain = ServiceForm(cleanup.Add(support::UniqueName("KvUsedInst")));
    EXPECT_EQ("", Join(Run(plain, &CInstallerDlg::OnInstall)));
    EXPECT_TRUE(support::ServiceExists(plain.name));

    // With the dependencies window on the way.
    harness::Form dependent = ServiceForm(cleanup.Add(support::UniqueName("KvUsedDep")));
    dependent.dependent = true;
    runner.OnDependencies([](CDependenciesDlg& dialog) { harness::Click(dialog, IDCANCEL); });
    EXPECT_EQ("", Join(Run(dependent, &CInstallerDlg::OnInstall)));
    EXPECT_EQ(1, runner.DependenciesWindowsShown());

    commandName = "main window uninstall";
    messages.Answer(IDYES);
    EXPECT_EQ("", Join(Run(ServiceForm(name), &CInstallerDlg::OnUninstall)));
}

} // namespace
