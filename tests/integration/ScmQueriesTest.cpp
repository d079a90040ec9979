// The SCM queries' grow-and-retry loops against the prefix's real service
// manager, with its answers made to fail through the platform layer.
#include <algorithm>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "support/Registry.h"
#include "support/Names.h"
#include "support/Scm.h"
#include "platform/Scm.h"
#include "services/scm/ScmQueries.h"

namespace
{

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

class ScmQueriesTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        name = support::UniqueName("KvQuery");
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                           std::string(kSvchost) + " -k " + std::string(600, 'x')));
    }
    void TearDown() override
    {
        support::DeleteService(name);
        harness::PlatformTest::TearDown();
    }

    int Calls(platform::Call call) const
    {
        const auto& log = platform::CallLog();
        return static_cast<int>(std::count(log.begin(), log.end(), call));
    }

    std::string name;
};

bool Lists(const std::vector<scm::ServiceEntry>& services, const std::string& name)
{
    return std::any_of(services.begin(), services.end(), [&](const scm::ServiceEntry& entry) {
        return lstrcmpiA(entry.name.c_str(), name.c_str()) == 0;
    });
}

TEST_F(ScmQueriesTest, TheServicesKeyIsWhereTheServiceManagerKeepsItsServices)
{
    std::string imagePath;
    ASSERT_TRUE(support::ReadString(name, "ImagePath", imagePath));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, scm::ServiceKeyPath(name).c_str(), 0, KEY_READ, &key));
    char value[1024] = {};
    DWORD size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS,
              ::RegQueryValueExA(key, "ImagePath", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size));
    ::RegCloseKey(key);
    EXPECT_EQ(imagePath, value);
    EXPECT_EQ(std::string(scm::kServicesKeyPath) + "\\" + name, scm::ServiceKeyPath(name));
}

TEST_F(ScmQueriesTest, AConfigurationReadsWholeAndARecordIsReadAgainInPlace)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    ASSERT_TRUE(scManager);
    const platform::ScHandle service = scm::OpenNamedService(scManager.get(), name, SERVICE_QUERY_CONFIG);
    ASSERT_TRUE(service);

    scm::ScmRecord record;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::QueryConfig(service.get(), &record));
    const auto& config = record.As<QUERY_SERVICE_CONFIGA>();
    EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS), config.dwServiceType);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_DEMAND_START), config.dwStartType);
    EXPECT_EQ(std::string(kSvchost) + " -k " + std::string(600, 'x'), config.lpBinaryPathName);

    // A failed read reports its code; the next read into the same record works.
    platform::InjectFault(platform::Call::QueryServiceConfig, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), scm::QueryConfig(service.get(), &record));
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::QueryConfig(service.get(), &record));
    EXPECT_EQ(std::string(kSvchost) + " -k " + std::string(600, 'x'),
              record.As<QUERY_SERVICE_CONFIGA>().lpBinaryPathName);
}

TEST_F(ScmQueriesTest, AnExtendedItemReadsThroughTheSameLoop)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    const platform::ScHandle service = scm::OpenNamedService(scManager.get(), name, SERVICE_ALL_ACCESS);
    ASSERT_TRUE(service);
    // Longer than the first buffer, so that the read must grow.
    std::string description(3000, 'd');
    SERVICE_DESCRIPTIONA info{&description[0]};
    ASSERT_TRUE(::ChangeServiceConfig2A(service.get(), SERVICE_CONFIG_DESCRIPTION, &info));

    platform::ResetCallLog();
    scm::ScmRecord record;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::QueryConfig2(service.get(), SERVICE_CONFIG_DESCRIPTION, &record));
    EXPECT_EQ(description, record.As<SERVICE_DESCRIPTIONA>().lpDescription);
    EXPECT_EQ(2, Calls(platform::Call::QueryServiceConfig2)) << "asked once, grown once";

    platform::InjectFault(platform::Call::QueryServiceConfig2, 1, ERROR_INVALID_LEVEL);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL),
              scm::QueryConfig2(service.get(), SERVICE_CONFIG_DESCRIPTION, &record));
}

TEST_F(ScmQueriesTest, TheListingAsksAgainForAShortAnswerAndGivesUpOnOneThatNeverFits)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_ENUMERATE_SERVICE);
    ASSERT_TRUE(scManager);
    std::vector<scm::ServiceEntry> services;

    platform::ResetCallLog();
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::EnumerateServices(scManager.get(), SERVICE_WIN32, &services));
    EXPECT_TRUE(Lists(services, name));
    EXPECT_EQ(1, Calls(platform::Call::EnumServicesStatus));
    const size_t all = services.size();

    const struct {
        const char* what;
        int occurrence;
        DWORD error;
        DWORD expected;
        int calls;
    } cases[] = {
        // Wine's ANSI listing answers so when the wide list fitted and the ANSI one did not.
        {"short ANSI answer", 1, ERROR_INSUFFICIENT_BUFFER, ERROR_SUCCESS, 2},
        {"more data", 1, ERROR_MORE_DATA, ERROR_SUCCESS, 2},
        {"always more data", 0, ERROR_MORE_DATA, ERROR_INVALID_DATA, 2},
        {"refused", 1, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 1},
    };
    for (const auto& c : cases) {
        platform::ClearFaults();
        platform::InjectFault(platform::Call::EnumServicesStatus, c.occurrence, c.error);
        platform::ResetCallLog();
        services.assign(1, scm::ServiceEntry{"stale", {}});
        EXPECT_EQ(c.expected, scm::EnumerateServices(scManager.get(), SERVICE_WIN32, &services)) << c.what;
        EXPECT_EQ(c.calls, Calls(platform::Call::EnumServicesStatus)) << c.what;
        if (c.expected == ERROR_SUCCESS) {
            EXPECT_TRUE(Lists(services, name)) << c.what;
            EXPECT_EQ(all, services.size()) << c.what;
        } else {
            EXPECT_TRUE(services.empty()) << c.what;
        }
    }
    platform::ClearFaults();
}

TEST_F(ScmQueriesTest, DriversAreListedApartFromServices)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_ENUMERATE_SERVICE);
    std::vector<scm::ServiceEntry> drivers;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::EnumerateServices(scManager.get(), SERVICE_DRIVER, &drivers));
    EXPECT_FALSE(Lists(drivers, name));
    for (const scm::ServiceEntry& entry : drivers)
        EXPECT_NE(0u, entry.status.dwServiceType & SERVICE_DRIVER) << entry.name;
}

// One status query for the windows and korvaldc: both records say what the
// SCM says, and a refusal reaches both as its own code.
TEST_F(ScmQueriesTest, BothStatusRecordsComeFromTheOneQuery)
{
    platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    ASSERT_TRUE(scm);
    platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_QUERY_STATUS);
    ASSERT_TRUE(service);

    SERVICE_STATUS_PROCESS full = {};
    SERVICE_STATUS shortRecord = {};
    platform::ResetCallLog();
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::QueryStatus(service.get(), &full));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::QueryStatus(service.get(), &shortRecord));
    EXPECT_EQ(2, Calls(platform::Call::QueryServiceStatusEx));
    EXPECT_EQ(0, Calls(platform::Call::QueryServiceStatus));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), full.dwCurrentState);
    EXPECT_EQ(full.dwCurrentState, shortRecord.dwCurrentState);
    EXPECT_EQ(full.dwControlsAccepted, shortRecord.dwControlsAccepted);
    EXPECT_EQ(full.dwWin32ExitCode, shortRecord.dwWin32ExitCode);
    EXPECT_EQ(full.dwServiceSpecificExitCode, shortRecord.dwServiceSpecificExitCode);

    for (DWORD error : {static_cast<DWORD>(ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_INVALID_HANDLE)}) {
        platform::InjectFault(platform::Call::QueryServiceStatusEx, 0, error);
        EXPECT_EQ(error, scm::QueryStatus(service.get(), &full));
        EXPECT_EQ(error, scm::QueryStatus(service.get(), &shortRecord));
        platform::ClearFaults();
    }
}

} // namespace
