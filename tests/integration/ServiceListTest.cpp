#include <algorithm>

#include "listbox/ServiceListBox.h"
#include "integration/Harness.h"

namespace
{

class ServiceListTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        for (const std::string& name : created)
            support::DeleteService(name);
        harness::PlatformTest::TearDown();
    }

    std::string Make(const char* prefix, DWORD type, DWORD start)
    {
        const std::string name = support::UniqueName(prefix);
        EXPECT_TRUE(support::CreateService(name, type, start, "C:\\windows\\system32\\svchost.exe"));
        created.push_back(name);
        return name;
    }

    std::vector<std::string> created;
};

long IndexOf(const std::vector<std::string>& items, const std::string& name)
{
    const auto it = std::find(items.begin(), items.end(), name);
    return it == items.end() ? -1 : static_cast<long>(it - items.begin());
}

TEST_F(ServiceListTest, ListsServicesButNotDisabledOnesOrDriversInRegistryOrder)
{
    const std::string own = Make("KvA", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START);
    const std::string interactive =
        Make("KvB", SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_AUTO_START);
    const std::string disabled = Make("KvC", SERVICE_WIN32_SHARE_PROCESS, SERVICE_DISABLED);
    const std::string driver = Make("KvD", SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START);
    const std::string fsDriver = Make("KvE", SERVICE_FILE_SYSTEM_DRIVER, SERVICE_DEMAND_START);

    harness::ComboHost host;
    FillServiceList(host.combo());

    const std::vector<std::string> items = harness::ComboItems(host.combo());
    EXPECT_GE(IndexOf(items, own), 0);
    EXPECT_GT(IndexOf(items, interactive), IndexOf(items, own)) << "registry order (KvA before KvB)";
    EXPECT_EQ(-1, IndexOf(items, disabled));
    EXPECT_EQ(-1, IndexOf(items, driver));
    EXPECT_EQ(-1, IndexOf(items, fsDriver));
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ServiceListTest, RegistryFailureShowsMessageAndLeavesBoxAlone)
{
    harness::ComboHost host;
    ::SendMessageA(host.combo(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("kept"));
    platform::InjectFault(platform::Call::RegCreateKeyEx, 1, ERROR_ACCESS_DENIED);

    FillServiceList(host.combo());

    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ("Error while opening.", messages.Shown()[0].text);
    EXPECT_EQ(0u, messages.Shown()[0].style);
    EXPECT_EQ(std::vector<std::string>{"kept"}, harness::ComboItems(host.combo()));
}

TEST_F(ServiceListTest, ScmFailureShowsMessageAndKeepsOldEntries)
{
    harness::ComboHost host;
    FillServiceList(host.combo());
    const std::vector<std::string> before = harness::ComboItems(host.combo());
    ASSERT_FALSE(before.empty());

    platform::InjectFault(platform::Call::OpenSCManager, 1, ERROR_ACCESS_DENIED);
    FillServiceList(host.combo());

    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ("Error while opening Service Control Manager.", messages.Shown()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[0].style);
    EXPECT_EQ(before, harness::ComboItems(host.combo()));
}

} // namespace

namespace
{

// Drivers are skipped from one enumeration instead of being opened one by one;
// the list must not depend on whether that enumeration was available.
TEST_F(ServiceListTest, SameListWithoutTheDriverEnumeration)
{
    Make("KvF", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START);
    Make("KvG", SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START);
    Make("KvH", SERVICE_FILE_SYSTEM_DRIVER, SERVICE_DEMAND_START);

    harness::ComboHost fast;
    FillServiceList(fast.combo());
    const auto& calls = platform::CallLog();
    const auto opened = std::count(calls.begin(), calls.end(), platform::Call::OpenService);

    harness::ComboHost slow;
    platform::InjectFault(platform::Call::EnumServicesStatus, 0, ERROR_ACCESS_DENIED);
    platform::ResetCallLog();
    FillServiceList(slow.combo());
    const auto openedWithoutEnumeration = std::count(calls.begin(), calls.end(), platform::Call::OpenService);

    EXPECT_EQ(harness::ComboItems(slow.combo()), harness::ComboItems(fast.combo()));
    EXPECT_LT(opened, openedWithoutEnumeration) << "drivers known from the enumeration are not opened";
    EXPECT_TRUE(messages.Shown().empty());
}

// An enumeration that keeps asking for more room while returning nothing once
// grew its buffer round after round until memory ran out.
TEST_F(ServiceListTest, AnEnumerationThatAlwaysWantsMoreRoomEndsAndTheListIsStillFull)
{
    Make("KvM", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START);
    harness::ComboHost expected;
    FillServiceList(expected.combo());

    harness::ComboHost box;
    platform::InjectFault(platform::Call::EnumServicesStatus, 0, ERROR_MORE_DATA);
    platform::ResetCallLog();
    FillServiceList(box.combo());
    const auto& calls = platform::CallLog();

    EXPECT_LE(std::count(calls.begin(), calls.end(), platform::Call::EnumServicesStatus), 2);
    EXPECT_EQ(harness::ComboItems(expected.combo()), harness::ComboItems(box.combo()));
    EXPECT_TRUE(messages.Shown().empty());
}

} // namespace
