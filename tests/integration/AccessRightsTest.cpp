// The platform layer refuses, as Windows does, every call a handle was not
// opened for (Wine's service manager and registry check no rights), and can
// act as a standard user or meet a protected service. The read-only routines
// must keep working in both.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "platform/Registry.h"
#include "platform/Scm.h"
#include "services/audit/Audit.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"
#include "services/scm/ServiceList.h"

namespace
{

const char kProgram[] = "C:\\windows\\system32\\svchost.exe";

class AccessRightsTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        name = cleanup.Add(support::UniqueName("KvRights"));
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kProgram));
    }

    support::ServiceCleanup cleanup;
    std::string name;
};

// The error of one call on a service opened with `access` (0 when it worked).
DWORD ErrorOf(bool worked)
{
    return worked ? ERROR_SUCCESS : ::GetLastError();
}

enum class ServiceCall {
    QueryStatus,
    QueryConfig,
    QueryConfigWide,
    QueryDescription,
    ChangeConfig,
    ChangeConfigWide,
    Interrogate,
    Stop,
    Pause,
    Start,
    Delete
};

DWORD Call(SC_HANDLE service, ServiceCall call)
{
    SERVICE_STATUS status = {};
    BYTE buffer[8192];
    DWORD needed = 0;
    switch (call) {
    case ServiceCall::QueryStatus: return ErrorOf(platform::QueryServiceStatus(service, &status));
    case ServiceCall::QueryConfig:
        return ErrorOf(platform::QueryServiceConfigA(service, reinterpret_cast<LPQUERY_SERVICE_CONFIGA>(buffer),
                                                     sizeof(buffer), &needed));
    case ServiceCall::QueryConfigWide:
        return ErrorOf(platform::QueryServiceConfigW(service, reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer),
                                                     sizeof(buffer), &needed));
    case ServiceCall::QueryDescription:
        return ErrorOf(
            platform::QueryServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, buffer, sizeof(buffer), &needed));
    case ServiceCall::ChangeConfig:
        return ErrorOf(platform::ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    case ServiceCall::ChangeConfigWide:
        return ErrorOf(platform::ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    case ServiceCall::Interrogate:
        return ErrorOf(platform::ControlService(service, SERVICE_CONTROL_INTERROGATE, &status));
    case ServiceCall::Stop: return ErrorOf(platform::ControlService(service, SERVICE_CONTROL_STOP, &status));
    case ServiceCall::Pause: return ErrorOf(platform::ControlService(service, SERVICE_CONTROL_PAUSE, &status));
    case ServiceCall::Start: return ErrorOf(platform::StartServiceA(service, 0, nullptr));
    case ServiceCall::Delete: return ErrorOf(platform::DeleteService(service));
    }
    return ERROR_INVALID_FUNCTION;
}

TEST_F(AccessRightsTest, EveryServiceCallNeedsItsRight)
{
    struct Case {
        DWORD access;
        ServiceCall call;
        bool denied;
    };
    // Calls that would start or delete the service are tried only where they
    // are refused; the others' allowed answers (the service is stopped) are
    // Wine's own, never 5.
    const Case cases[] = {
        {SERVICE_QUERY_CONFIG, ServiceCall::QueryStatus, true},
        {SERVICE_QUERY_STATUS, ServiceCall::QueryStatus, false},
        {SERVICE_QUERY_STATUS, ServiceCall::QueryConfig, true},
        {SERVICE_QUERY_CONFIG, ServiceCall::QueryConfig, false},
        {SERVICE_QUERY_STATUS, ServiceCall::QueryDescription, true},
        {SERVICE_QUERY_CONFIG, ServiceCall::QueryDescription, false},
        {SERVICE_QUERY_CONFIG, ServiceCall::ChangeConfig, true},
        {SERVICE_CHANGE_CONFIG, ServiceCall::ChangeConfig, false},
        {SERVICE_QUERY_STATUS, ServiceCall::QueryConfigWide, true},
        {SERVICE_QUERY_CONFIG, ServiceCall::QueryConfigWide, false},
        {SERVICE_QUERY_CONFIG, ServiceCall::ChangeConfigWide, true},
        {SERVICE_CHANGE_CONFIG, ServiceCall::ChangeConfigWide, false},
        {SERVICE_QUERY_STATUS, ServiceCall::Interrogate, true},
        {SERVICE_INTERROGATE, ServiceCall::Interrogate, false},
        {SERVICE_PAUSE_CONTINUE, ServiceCall::Stop, true},
        {SERVICE_STOP, ServiceCall::Stop, false},
        {SERVICE_STOP, ServiceCall::Pause, true},
        {SERVICE_PAUSE_CONTINUE, ServiceCall::Pause, false},
        {SERVICE_ALL_ACCESS & ~SERVICE_START, ServiceCall::Start, true},
        {SERVICE_ALL_ACCESS & ~DELETE, ServiceCall::Delete, true},
        // The generic rights, mapped as Windows maps them for a service.
        {GENERIC_READ, ServiceCall::QueryConfig, false},
        {GENERIC_READ, ServiceCall::ChangeConfig, true},
        {GENERIC_READ, ServiceCall::QueryConfigWide, false},
        {GENERIC_READ, ServiceCall::ChangeConfigWide, true},
        {GENERIC_WRITE, ServiceCall::ChangeConfig, false},
        {GENERIC_WRITE, ServiceCall::QueryStatus, true},
        {GENERIC_EXECUTE, ServiceCall::Stop, false},
        {GENERIC_EXECUTE, ServiceCall::QueryConfig, true},
    };
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    ASSERT_TRUE(scManager);
    for (const Case& c : cases) {
        const platform::ScHandle service = scm::OpenNamedService(scManager.get(), name, c.access);
        ASSERT_TRUE(service) << std::hex << c.access;
        const DWORD error = Call(service.get(), c.call);
        if (c.denied)
            EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error)
                << "access " << std::hex << c.access << ", call " << static_cast<int>(c.call);
        else
            EXPECT_NE(static_cast<DWORD>(ERROR_ACCESS_DENIED), error)
                << "access " << std::hex << c.access << ", call " << static_cast<int>(c.call);
    }
    EXPECT_TRUE(support::ServiceExists(name));
}

TEST_F(AccessRightsTest, ARestartInTheRecoveryActionsNeedsTheRightToStart)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    SC_ACTION restart = {SC_ACTION_RESTART, 1000};
    SERVICE_FAILURE_ACTIONSA actions = {};
    actions.cActions = 1;
    actions.lpsaActions = &restart;
    const platform::ScHandle changeOnly = scm::OpenNamedService(scManager.get(), name, SERVICE_CHANGE_CONFIG);
    ASSERT_TRUE(changeOnly);
    EXPECT_FALSE(platform::ChangeServiceConfig2A(changeOnly.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &actions));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());

    const platform::ScHandle withStart =
        scm::OpenNamedService(scManager.get(), name, SERVICE_CHANGE_CONFIG | SERVICE_START);
    ASSERT_TRUE(withStart);
    // Wine 8 keeps no recovery actions: its answer is its own, but not 5.
    if (!platform::ChangeServiceConfig2A(withStart.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &actions)) {
        EXPECT_NE(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());
    }
}

TEST_F(AccessRightsTest, TheManagerNeedsItsRightsToo)
{
    const platform::ScHandle reader = scm::OpenServiceManager(GENERIC_READ);
    ASSERT_TRUE(reader);
    std::vector<scm::ServiceEntry> entries;
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::EnumerateServices(reader.get(), SERVICE_WIN32, &entries));
    // Every manager handle may connect.
    EXPECT_TRUE(scm::OpenNamedService(reader.get(), name, SERVICE_QUERY_STATUS));
    const std::string other = cleanup.Add(support::UniqueName("KvRights"));
    EXPECT_FALSE(platform::CreateServiceA(reader.get(), other.c_str(), nullptr, SERVICE_ALL_ACCESS,
                                          SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                          kProgram, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());

    const platform::ScHandle connectOnly = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    entries.clear();
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED),
              scm::EnumerateServices(connectOnly.get(), SERVICE_WIN32, &entries));
    EXPECT_FALSE(support::ServiceExists(other));
}

TEST_F(AccessRightsTest, EveryKeyCallNeedsItsRight)
{
    const std::string path = scm::ServiceKeyPath(name);
    const std::string value = "KvRightsValue";
    DWORD data = 1;
    {
        platform::RegKey reader;
        ASSERT_EQ(ERROR_SUCCESS,
                  platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, reader.put()));
        DWORD type = 0, size = sizeof(data);
        EXPECT_EQ(ERROR_SUCCESS, platform::RegQueryValueExA(reader.get(), "Start", nullptr, &type,
                                                            reinterpret_cast<LPBYTE>(&data), &size));
        EXPECT_EQ(ERROR_ACCESS_DENIED, platform::RegSetValueExA(reader.get(), value.c_str(), 0, REG_DWORD,
                                                                reinterpret_cast<const BYTE*>(&data), sizeof(data)));
        EXPECT_EQ(ERROR_ACCESS_DENIED, platform::RegDeleteValueA(reader.get(), "Start"));
        char sub[256];
        DWORD subSize = sizeof(sub);
        EXPECT_EQ(ERROR_ACCESS_DENIED,
                  platform::RegEnumKeyExA(reader.get(), 0, sub, &subSize, nullptr, nullptr, nullptr, nullptr));
        platform::RegKey created;
        EXPECT_EQ(ERROR_ACCESS_DENIED, platform::RegCreateKeyExA(reader.get(), "KvRightsSub", 0, nullptr, 0, KEY_READ,
                                                                 nullptr, created.put(), nullptr));
        EXPECT_EQ(ERROR_ACCESS_DENIED, platform::RegDeleteTreeA(reader.get(), nullptr));
    }
    {
        platform::RegKey writer;
        ASSERT_EQ(ERROR_SUCCESS,
                  platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, writer.put()));
        DWORD type = 0, size = sizeof(data);
        EXPECT_EQ(ERROR_ACCESS_DENIED, platform::RegQueryValueExA(writer.get(), "Start", nullptr, &type,
                                                                  reinterpret_cast<LPBYTE>(&data), &size));
        EXPECT_EQ(ERROR_SUCCESS, platform::RegSetValueExA(writer.get(), value.c_str(), 0, REG_DWORD,
                                                          reinterpret_cast<const BYTE*>(&data), sizeof(data)));
        EXPECT_EQ(ERROR_SUCCESS, platform::RegDeleteValueA(writer.get(), value.c_str()));
    }
}

TEST_F(AccessRightsTest, AStandardUserMayOnlyRead)
{
    platform::SetStandardUser(true);
    EXPECT_FALSE(scm::OpenServiceManager(SC_MANAGER_CREATE_SERVICE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());
    EXPECT_FALSE(scm::OpenServiceManager(GENERIC_WRITE));
    const platform::ScHandle scManager = scm::OpenServiceManager(GENERIC_READ);
    ASSERT_TRUE(scManager);
    // Windows' default service DACL grants users CCLCSWLOCRRC alone.
    const DWORD writeRights[] = {
        SERVICE_CHANGE_CONFIG, SERVICE_START, SERVICE_STOP,      SERVICE_PAUSE_CONTINUE, DELETE, WRITE_DAC,
        WRITE_OWNER,           GENERIC_WRITE, SERVICE_ALL_ACCESS};
    for (const DWORD right : writeRights) {
        EXPECT_FALSE(scm::OpenNamedService(scManager.get(), name, right)) << std::hex << right;
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError()) << std::hex << right;
    }
    EXPECT_TRUE(scm::OpenNamedService(scManager.get(), name,
                                      SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                                          SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL | READ_CONTROL));
    EXPECT_TRUE(scm::OpenNamedService(scManager.get(), name, GENERIC_READ));
    platform::RegKey key;
    EXPECT_EQ(ERROR_ACCESS_DENIED, platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, scm::ServiceKeyPath(name).c_str(), 0,
                                                           KEY_SET_VALUE, key.put()));
    EXPECT_EQ(ERROR_ACCESS_DENIED, platform::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\KvRightsNew", 0, nullptr, 0,
                                                             KEY_READ, nullptr, key.put(), nullptr));
    EXPECT_EQ(ERROR_SUCCESS,
              platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, scm::ServiceKeyPath(name).c_str(), 0, KEY_READ, key.put()));
}

// What `korvaldc status` and `korvaldc config` open and read.
void ExpectStatusAndConfigRead(const std::string& name)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    ASSERT_TRUE(scManager);
    const platform::ScHandle service =
        scm::OpenNamedService(scManager.get(), name, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
    ASSERT_TRUE(service) << ::GetLastError();
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    EXPECT_TRUE(platform::QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                               sizeof(status), &needed));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), status.dwCurrentState);
    scm::ServiceConfig config;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::ReadServiceConfig(service.get(), name, &config));
    EXPECT_EQ(kProgram, config.binaryPath);
    std::vector<std::string> dependents;
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::FindDependents(name, config.loadOrderGroup, &dependents));
}

void ExpectListedAndAudited(const std::string& name)
{
    const scm::ServiceListing listing = scm::ListInstalledServices([](scm::ServiceListEvent event, DWORD error) {
        ADD_FAILURE() << "event " << static_cast<int>(event) << ", error " << error;
    });
    EXPECT_TRUE(listing.complete);
    EXPECT_NE(listing.names.end(), std::find(listing.names.begin(), listing.names.end(), name));

    const audit::Report report = audit::RunAudit();
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), report.listError);
    EXPECT_GT(report.servicesRead, 0);
    for (const audit::Row& row : report.rows)
        if (row.service == name) {
            EXPECT_NE(audit::Finding::NotReadable, row.finding) << row.reason;
        }
}

TEST_F(AccessRightsTest, AStandardUserListsShowsAndAuditsAsAnAdministratorDoes)
{
    const scm::ServiceListing asAdministrator = scm::ListInstalledServices([](scm::ServiceListEvent, DWORD) {});
    platform::SetStandardUser(true);
    ExpectListedAndAudited(name);
    ExpectStatusAndConfigRead(name);
    const scm::ServiceListing asUser = scm::ListInstalledServices([](scm::ServiceListEvent, DWORD) {});
    EXPECT_EQ(asAdministrator.names, asUser.names) << "the same entries in the same order";
}

TEST_F(AccessRightsTest, AProtectedServiceIsListedAndShownButNotChanged)
{
    platform::SetProtectedService(name);
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_ALL_ACCESS);
    ASSERT_TRUE(scManager);
    const DWORD refused[] = {SERVICE_ALL_ACCESS, SERVICE_STOP, SERVICE_INTERROGATE, READ_CONTROL};
    for (const DWORD access : refused) {
        EXPECT_FALSE(scm::OpenNamedService(scManager.get(), name, access)) << std::hex << access;
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());
    }
    ExpectListedAndAudited(name);
    ExpectStatusAndConfigRead(name);
}

} // namespace
