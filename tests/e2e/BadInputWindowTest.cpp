// Bad input where the real window matters: what the user can type into the
// name box, an empty form, and group values that a list box cannot show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/driver/Driver.h"
#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"
#include "res/resource.h"

namespace
{

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";
const char kGroupOrderKey[] = "System\\CurrentControlSet\\Control\\ServiceGroupOrder";

DWORD ServiceKeyCount()
{
    HKEY key = nullptr;
    DWORD count = 0;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, support::kServicesKeyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr);
        ::RegCloseKey(key);
    }
    return count;
}

class BadInputWindowTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        driver::KillLeftovers();
        for (const std::string& name : made)
            support::DeleteService(name);
    }

    void Exit(driver::Process& korvald, HWND main)
    {
        driver::PostCommand(main, IDOK);
        EXPECT_EQ("Do you really want to exit?", driver::AnswerMessageBox(korvald.Id(), IDYES).text);
        EXPECT_TRUE(korvald.WaitForExit());
    }

    std::vector<std::string> made;
};

// The name box does not scroll: typing stops where it is full, long before 256
// characters, and the service gets the name the box shows.
TEST_F(BadInputWindowTest, ALongNameTypedIntoTheNameBoxStopsWhereTheBoxIsFull)
{
    driver::Process korvald;
    const HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);
    const std::string typed = support::UniqueName("KvLong") + std::string(300, 'W');
    driver::TypeText(main, IDC_SERVICE_NAME, typed);
    // The keys are posted: wait until the box has taken all it will and the
    // display name has followed.
    std::string held;
    EXPECT_TRUE(driver::WaitUntil([&] {
        const std::string now = driver::ControlText(main, IDC_SERVICE_NAME);
        const bool settled = !now.empty() && now == held && driver::ControlText(main, IDC_DISPLAY_NAME) == now;
        held = now;
        return settled;
    }));
    made.push_back(held);
    EXPECT_LT(held.size(), 256u) << "the box took " << held.size() << " characters";
    EXPECT_EQ(0u, typed.rfind(held, 0)) << "what it holds is the start of what was typed";

    driver::SetControlText(main, IDC_PATH, kSvchost);
    driver::PostCommand(main, IDC_INSTALL);
    const driver::MessageBoxInfo installed = driver::AnswerMessageBox(korvald.Id(), IDOK);
    EXPECT_EQ("New service registered. Installation completed successfuly", installed.text);
    EXPECT_TRUE(support::ServiceKeyExists(held));
    Exit(korvald, main);
}

TEST_F(BadInputWindowTest, InstallWithAnEmptyFormIsRefusedAndTheWindowGoesOn)
{
    driver::Process korvald;
    const HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);
    const DWORD keysBefore = ServiceKeyCount();
    driver::PostCommand(main, IDC_INSTALL);
    const driver::MessageBoxInfo refused = driver::AnswerMessageBox(korvald.Id(), IDOK);
    EXPECT_EQ("Error while creating the service.\rError type:\r\tInvalid service name.", refused.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP | MB_OK), driver::StyleOf(refused));
    EXPECT_EQ(keysBefore, ServiceKeyCount()) << "nothing half-made";
    ASSERT_TRUE(driver::Sync(main));
    EXPECT_TRUE(::IsWindowVisible(main));
    EXPECT_EQ(nullptr, driver::FindMessageBox(korvald.Id()));
    Exit(korvald, main);
}

// A group value with thousands of bytes in one run: the window opens, offers
// the real groups and leaves the run out.
TEST_F(BadInputWindowTest, AGroupValueWithAHugeNameLeavesTheDependenciesWindowWorking)
{
    const std::string group = support::UniqueName("KvE2EGroup");
    const std::string value = support::UniqueName("KvE2EValue");
    std::string data = group + '\0' + std::string(9000, 'z') + '\0' + '\0';
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGroupOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                               nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegSetValueExA(key, value.c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                               static_cast<DWORD>(data.size())));

    driver::Process korvald;
    const HWND main = driver::StartToMainWindow(korvald);
    if (main) {
        const std::string name = support::UniqueName("KvE2EHuge");
        made.push_back(name);
        driver::TypeText(main, IDC_SERVICE_NAME, name);
        driver::SetControlText(main, IDC_PATH, kSvchost);
        ::SendMessageA(driver::Control(main, IDC_DEPENDENT), BM_SETCHECK, BST_CHECKED, 0);
        driver::PostCommand(main, IDC_INSTALL);
        const HWND dependencies = driver::WaitForTopWindow(korvald.Id(), "Dependencies");
        EXPECT_NE(nullptr, dependencies);
        if (dependencies) {
            const HWND groups = driver::Control(dependencies, IDC_GROUP_LIST);
            EXPECT_TRUE(driver::WaitUntil([&] {
                for (const std::string& item : driver::ListItems(groups))
                    if (item == group)
                        return true;
                return false;
            }));
            for (const std::string& item : driver::ListItems(groups))
                EXPECT_LE(item.size(), 256u);
            driver::PostCommand(dependencies, IDCANCEL);
            EXPECT_EQ("New service registered. Installation completed successfuly",
                      driver::AnswerMessageBox(korvald.Id(), IDOK).text);
            EXPECT_TRUE(korvald.Running());
            Exit(korvald, main);
        }
    } else {
        ADD_FAILURE() << "Korvald did not start";
    }
    ::RegDeleteValueA(key, value.c_str());
    ::RegCloseKey(key);
}

} // namespace
