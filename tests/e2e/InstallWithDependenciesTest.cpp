// The install and uninstall commands through Korvald's real windows: the form,
// the dependencies window, the message boxes and the refreshed name box.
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

std::vector<std::string> MultiString(const std::string& name, const char* value)
{
    std::vector<std::string> entries;
    char data[4096] = {};
    DWORD size = sizeof(data) - 2;
    const std::string path = support::ServiceKeyPath(name);
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, path.c_str(), value, RRF_RT_REG_MULTI_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS)
        return entries;
    for (const char* p = data; *p; p += strlen(p) + 1)
        entries.push_back(p);
    return entries;
}

int IndexOf(const std::vector<std::string>& items, const std::string& text)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

class InstallWithDependenciesTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        driver::KillLeftovers();
        support::DeleteService(name);
        support::DeleteService(dependency);
    }
    std::string name = support::UniqueName("KvE2E");
    std::string dependency = support::UniqueName("KvE2EDep");
};

TEST_F(InstallWithDependenciesTest, InstallsWithAChosenDependencyAndUninstalls)
{
    ASSERT_TRUE(support::CreateService(dependency, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    driver::Process korvald;
    ASSERT_TRUE(korvald.Valid());
    const DWORD pid = korvald.Id();
    const HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);

    driver::TypeText(main, IDC_SERVICE_NAME, name);
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_DISPLAY_NAME) == name; }));
    driver::SetControlText(main, IDC_PATH, kSvchost);
    ::SendMessageA(driver::Control(main, IDC_DEPENDENT), BM_SETCHECK, BST_CHECKED, 0);
    driver::PostCommand(main, IDC_INSTALL);

    const HWND dependencies = driver::WaitForTopWindow(pid, "Dependencies");
    ASSERT_NE(nullptr, dependencies);
    const HWND groups = driver::Control(dependencies, IDC_GROUP_LIST);
    const HWND chosen = driver::Control(dependencies, IDC_DEPENDENCY_LIST);
    ASSERT_TRUE(driver::WaitUntil([&] { return IndexOf(driver::ListItems(groups), "TDI") >= 0; }));

    // A group over with ">>>" and back with "<<<".
    ::SendMessageA(groups, LB_SETSEL, TRUE, IndexOf(driver::ListItems(groups), "TDI"));
    driver::PostCommand(dependencies, IDC_ADD_GROUPS);
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::ListItems(chosen) == std::vector<std::string>{"+TDI"}; }));
    EXPECT_EQ(-1, IndexOf(driver::ListItems(groups), "TDI"));
    ::SendMessageA(chosen, LB_SETSEL, TRUE, 0);
    driver::PostCommand(dependencies, IDC_REMOVE_DEPENDENCIES);
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::ListItems(chosen).empty(); }));
    EXPECT_GE(IndexOf(driver::ListItems(groups), "TDI"), 0);

    // A service picked from the box.
    const int index = IndexOf(driver::ComboItems(dependencies, IDC_SERVICES), dependency);
    ASSERT_GE(index, 0) << "the services box offers the installed service";
    driver::PickComboItem(dependencies, IDC_SERVICES, index);
    driver::PostCommand(dependencies, IDC_ADD_SERVICE);
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::ListItems(chosen) == std::vector<std::string>{dependency}; }));
    driver::PostCommand(dependencies, IDOK);

    const driver::MessageBoxInfo installed = driver::AnswerMessageBox(pid, IDOK);
    EXPECT_EQ("New service registered. Installation completed successfuly", installed.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION | MB_OK), driver::StyleOf(installed));
    EXPECT_FALSE(::IsWindow(dependencies));
    EXPECT_TRUE(driver::WaitUntil([&] {
        const int selected = driver::ComboSelection(main, IDC_SERVICE_NAME);
        return selected >= 0 && driver::ComboItems(main, IDC_SERVICE_NAME)[static_cast<size_t>(selected)] == name;
    })) << "the new name is selected in the name box";
    EXPECT_EQ(name, driver::ControlText(main, IDC_SERVICE_NAME));
    EXPECT_EQ(std::vector<std::string>{dependency}, MultiString(name, "DependOnService"));
    EXPECT_TRUE(MultiString(name, "DependOnGroup").empty());

    driver::PostCommand(main, IDC_UNINSTALL);
    const driver::MessageBoxInfo question = driver::AnswerMessageBox(pid, IDYES);
    EXPECT_EQ("Do you really want to delete the specified service?", question.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION | MB_YESNO), driver::StyleOf(question));
    const driver::MessageBoxInfo marked = driver::AnswerMessageBox(pid, IDOK);
    EXPECT_EQ("The service has been marked for deletion.\rYou will have to restart the system for complete\r"
              "uninstall.",
              marked.text);
    // Style 0: the framework shows its exclamation icon.
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK), driver::StyleOf(marked));
    EXPECT_TRUE(driver::WaitUntil([&] { return !support::ServiceKeyExists(name); }))
        << "gone once its handles are closed";
    EXPECT_EQ(name, driver::ControlText(main, IDC_SERVICE_NAME)) << "uninstall does not refresh the name box";

    driver::PostCommand(main, IDOK);
    EXPECT_EQ("Do you really want to exit?", driver::AnswerMessageBox(pid, IDYES).text);
    EXPECT_TRUE(korvald.WaitForExit());
}

} // namespace
