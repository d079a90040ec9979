// The install question for a program that never talks to the SCM, answered
// through Korvald's real message box: Cancel, No and Yes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/driver/Driver.h"
#include "support/Files.h"
#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"
#include "res/resource.h"

namespace
{

const char kMainTitle[] = "Windows NT Service Installer/Uninstaller/Controller................";

std::string ImagePath(const std::string& name)
{
    char data[1024] = {};
    DWORD size = sizeof data;
    const std::string path = support::ServiceKeyPath(name);
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, path.c_str(), "ImagePath",
                       RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, data, &size) != ERROR_SUCCESS)
        return std::string();
    return data;
}

class HostedInstallWindowTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        driver::KillLeftovers();
        for (const std::string& name : names)
            support::DeleteService(name);
    }
    std::string names[3] = {support::UniqueName("KvE2EHostC"), support::UniqueName("KvE2EHostN"),
                            support::UniqueName("KvE2EHostY")};
};

TEST_F(HostedInstallWindowTest, CancelNoAndYes)
{
    const std::string program = KORVALD_BIN_DIR "\\kv_console.exe";
    const std::string question =
        program + " is not a service program: Windows would end it about 30 seconds after each start.\r\r"
                  "Yes: install it hosted by Korvald, which runs it as a service.\rNo: install it as it is.\r"
                  "Cancel: install nothing.";
    driver::Process korvald;
    ASSERT_TRUE(korvald.Valid());
    const DWORD pid = korvald.Id();
    ASSERT_NE(nullptr, driver::AnswerMessageBox(pid, IDOK).hwnd) << "administrator notice";
    const HWND main = driver::WaitForTopWindow(pid, kMainTitle);
    ASSERT_NE(nullptr, main);

    const int answers[3] = {IDCANCEL, IDNO, IDYES};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(answers[i]);
        // Set, not typed: typing would complete the name from the list.
        driver::SetControlText(main, IDC_SERVICE_NAME, names[i]);
        driver::SetControlText(main, IDC_DISPLAY_NAME, names[i]);
        driver::SetControlText(main, IDC_PATH, program + " --interval 50");
        driver::PostCommand(main, IDC_INSTALL);
        const driver::MessageBoxInfo asked = driver::AnswerMessageBox(pid, answers[i]);
        EXPECT_EQ(question, asked.text);
        EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION), driver::StyleOf(asked));
        if (answers[i] == IDCANCEL) {
            EXPECT_TRUE(driver::Sync(main));
            EXPECT_EQ(nullptr, driver::FindMessageBox(pid));
            EXPECT_FALSE(support::ServiceKeyExists(names[i]));
            EXPECT_EQ(program + " --interval 50", driver::ControlText(main, IDC_PATH)) << "the form stays";
            continue;
        }
        const driver::MessageBoxInfo installed = driver::AnswerMessageBox(pid, IDOK);
        EXPECT_EQ("New service registered. Installation completed successfuly", installed.text);
        // The copy of the host in the Program Files folder, by its full path.
        const std::string expected =
            answers[i] == IDNO ? program + " --interval 50" : "\"" + support::ProgramFilesHost() + "\" host";
        EXPECT_EQ(expected, ImagePath(names[i]));
    }
}

} // namespace
