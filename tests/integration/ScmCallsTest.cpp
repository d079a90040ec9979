// The platform layer against the prefix's real service manager: the error
// codes callers tell apart, the full dependency list, and handle counting.
#include <vector>

#include "integration/Harness.h"
#include "platform/Faults.h"
#include "platform/Scm.h"

namespace
{

const char kPath[] = "C:\\windows\\system32\\svchost.exe";
const DWORD kFullAccess = GENERIC_WRITE | SERVICE_ALL_ACCESS; // what install and control ask for

class ScmCallsTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        for (const std::string& name : created)
            support::DeleteService(name);
        harness::PlatformTest::TearDown();
    }

    // A service made behind the layer's back, removed at the end.
    std::string Existing(const char* prefix, const char* displayName = nullptr)
    {
        const std::string name = support::UniqueName(prefix);
        EXPECT_TRUE(
            support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kPath, nullptr, displayName));
        created.push_back(name);
        return name;
    }

    static platform::ScHandle OpenScm()
    {
        return platform::ScHandle(platform::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE));
    }

    // Creates through the layer; on failure returns null with the code in *error.
    platform::ScHandle Create(const std::string& name, const char* displayName, DWORD type, DWORD start,
                              DWORD errorControl, const char* dependencies, DWORD* error)
    {
        platform::ScHandle scm = OpenScm();
        EXPECT_TRUE(scm);
        platform::ScHandle service(platform::CreateServiceA(scm.get(), name.c_str(), displayName, kFullAccess, type,
                                                            start, errorControl, kPath, "", nullptr, dependencies,
                                                            nullptr, nullptr));
        *error = service ? 0 : ::GetLastError();
        if (service)
            created.push_back(name);
        return service;
    }

    std::vector<std::string> created;
};

TEST_F(ScmCallsTest, CreateReportsTheCodesTheInstallCommandTellsApart)
{
    const std::string taken = Existing("KvTaken", "Kv taken display name");
    const std::string fresh = support::UniqueName("KvFresh");
    const struct {
        const char* what;
        std::string name;
        const char* displayName;
        DWORD type, start, errorControl;
        DWORD expected;
    } cases[] = {
        {"name in use", taken, "Kv other", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, 0, ERROR_SERVICE_EXISTS},
        {"display name in use", fresh, "Kv taken display name", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, 0,
         ERROR_DUPLICATE_SERVICE_NAME},
        {"empty name", "", "Kv empty", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, 0, ERROR_INVALID_NAME},
        {"no such service type", fresh, "Kv bad type", 0x3, SERVICE_DEMAND_START, 0, ERROR_INVALID_PARAMETER},
        {"no such start type", fresh, "Kv bad start", SERVICE_WIN32_OWN_PROCESS, 7, 0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD error = 0;
        platform::ScHandle service = Create(c.name, c.displayName, c.type, c.start, c.errorControl, nullptr, &error);
        EXPECT_FALSE(service);
        EXPECT_EQ(c.expected, error);
        EXPECT_EQ(0, platform::OpenScHandleCount());
    }
}

TEST_F(ScmCallsTest, OpenReportsTheCodesTheCommandsTellApart)
{
    platform::ScHandle scm = OpenScm();
    ASSERT_TRUE(scm);
    const struct {
        const char* what;
        std::string name;
        DWORD expected;
    } cases[] = {
        {"no such service", support::UniqueName("KvMissing"), ERROR_SERVICE_DOES_NOT_EXIST},
        {"empty name", "", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SC_HANDLE service = platform::OpenServiceA(scm.get(), c.name.c_str(), kFullAccess);
        const DWORD error = ::GetLastError();
        EXPECT_EQ(nullptr, service);
        EXPECT_EQ(c.expected, error);
    }
    EXPECT_EQ(1, platform::OpenScHandleCount()); // the manager alone
}

TEST_F(ScmCallsTest, SecondDeleteOfAServiceMarkedForDeleteReports1072)
{
    const std::string name = Existing("KvDelete");
    platform::ScHandle scm = OpenScm();
    platform::ScHandle first(platform::OpenServiceA(scm.get(), name.c_str(), kFullAccess));
    platform::ScHandle second(platform::OpenServiceA(scm.get(), name.c_str(), kFullAccess));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(3, platform::OpenScHandleCount());

    EXPECT_TRUE(platform::DeleteService(first.get()));
    const BOOL again = platform::DeleteService(second.get());
    const DWORD error = ::GetLastError();
    EXPECT_FALSE(again);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE), error);
}

// The ANSI call of the system keeps only the first entry of a list; the layer
// must register groups and every service of it.
TEST_F(ScmCallsTest, CreateRegistersEveryEntryOfTheDependencyList)
{
    const std::string a = Existing("KvDepA");
    const std::string b = Existing("KvDepB");
    std::string list = a + '\0' + "+KvGroup" + '\0' + b + '\0' + '\0';
    const std::string name = support::UniqueName("KvDependent");
    DWORD error = 0;
    platform::ScHandle service =
        Create(name, name.c_str(), SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, 0, list.c_str(), &error);
    ASSERT_TRUE(service) << error;

    EXPECT_EQ((std::vector<std::string>{a, b}), support::ReadMultiString(name, "DependOnService"));
    EXPECT_EQ(std::vector<std::string>{"KvGroup"}, support::ReadMultiString(name, "DependOnGroup"));
}

TEST_F(ScmCallsTest, CreateKeepsEveryOtherArgument)
{
    const std::string name = support::UniqueName("KvArgs");
    DWORD error = 0;
    platform::ScHandle service =
        Create(name, "Kv display \xE9t\xE9", SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
               SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, nullptr, &error);
    ASSERT_TRUE(service) << error;

    DWORD type = 0, start = 0, errorControl = 0;
    std::string display, path;
    ASSERT_TRUE(support::ReadDword(name, "Type", type));
    ASSERT_TRUE(support::ReadDword(name, "Start", start));
    ASSERT_TRUE(support::ReadDword(name, "ErrorControl", errorControl));
    ASSERT_TRUE(support::ReadString(name, "DisplayName", display));
    ASSERT_TRUE(support::ReadString(name, "ImagePath", path));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS), type);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), start);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_NORMAL), errorControl);
    EXPECT_EQ("Kv display \xE9t\xE9", display); // ANSI text back as ANSI
    EXPECT_EQ(kPath, path);
    EXPECT_TRUE(support::ReadMultiString(name, "DependOnService").empty());
}

TEST_F(ScmCallsTest, HandlesAreCountedUntilClosed)
{
    const std::string name = Existing("KvCount");
    {
        platform::ScHandle scm = OpenScm();
        platform::ScHandle service(platform::OpenServiceA(scm.get(), name.c_str(), SERVICE_ALL_ACCESS));
        ASSERT_TRUE(service);
        EXPECT_EQ(2, platform::OpenScHandleCount());
        SERVICE_STATUS status = {};
        EXPECT_TRUE(platform::QueryServiceStatus(service.get(), &status));
        EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), status.dwCurrentState);
    }
    EXPECT_EQ(0, platform::OpenScHandleCount());
}

TEST_F(ScmCallsTest, InjectedFailureReportsItsCodeOnceAndIsLogged)
{
    platform::InjectFault(platform::Call::OpenSCManager, 1, ERROR_ACCESS_DENIED);
    SC_HANDLE refused = platform::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());
    EXPECT_EQ(nullptr, refused);
    platform::ScHandle granted = OpenScm();
    EXPECT_TRUE(granted);
    EXPECT_EQ((std::vector<platform::Call>{platform::Call::OpenSCManager, platform::Call::OpenSCManager}),
              platform::CallLog());
}

} // namespace
