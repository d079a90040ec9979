// A name typed into the name box stays the name the commands act on, even when
// it is only the beginning of a listed service's name: the form written back
// after Browse must not swap it for that longer name.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "e2e/driver/Driver.h"
#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"
#include "support/TestService.h"
#include "res/resource.h"

namespace
{

const char kChosenFile[] = "C:\\windows\\notepad.exe";
const char kNoSuchService[] = "Error while deleting the service.\rError type:\r\tService does not exist.";
const char kInstalled[] = "New service registered. Installation completed successfuly";
const char kMarked[] = "The service has been marked for deletion.\rYou will have to restart the system for complete\r"
                       "uninstall.";

std::string ImagePath(const std::string& name)
{
    char data[1024] = {};
    DWORD size = sizeof(data);
    const std::string path = support::ServiceKeyPath(name);
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, path.c_str(), "ImagePath", RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, data,
                       &size) != ERROR_SUCCESS)
        return "";
    return data;
}

class TypedNameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        longer = std::make_unique<support::TestService>(KORVALD_BIN_DIR, prefix + "Longer");
        ASSERT_TRUE(longer->installed());
        longerImage = ImagePath(longer->name());
        ASSERT_FALSE(longerImage.empty());

        korvald = std::make_unique<driver::Process>();
        ASSERT_TRUE(korvald->Valid());
        main = driver::StartToMainWindow(*korvald);
        ASSERT_NE(nullptr, main);
        const std::vector<std::string> listed = driver::ComboItems(main, IDC_SERVICE_NAME);
        ASSERT_NE(listed.end(), std::find(listed.begin(), listed.end(), longer->name()))
            << "the longer name is in the name box's list";
    }

    void TearDown() override
    {
        korvald.reset();
        driver::KillLeftovers();
        support::DeleteService(prefix);
        longer.reset();
    }

    // Types the prefix and chooses a file through Browse, which writes the form back.
    void TypePrefixAndBrowse()
    {
        driver::SetControlText(main, IDC_SERVICE_NAME, "");
        driver::TypeText(main, IDC_SERVICE_NAME, prefix);
        ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_DISPLAY_NAME) == prefix; }));
        driver::PressButton(main, IDC_BROWSE);
        ASSERT_TRUE(driver::ChooseFileInOpenDialog(korvald->Id(), kChosenFile));
        ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_PATH) == kChosenFile; }));
        ASSERT_TRUE(driver::Sync(main));
        EXPECT_EQ(prefix, driver::ControlText(main, IDC_SERVICE_NAME));
        EXPECT_EQ(CB_ERR, driver::ComboSelection(main, IDC_SERVICE_NAME));
        EXPECT_EQ(prefix, driver::ControlText(main, IDC_DISPLAY_NAME));
    }

    // The longer-named service is there as it was installed.
    void ExpectLongerUntouched()
    {
        EXPECT_TRUE(support::ServiceKeyExists(longer->name()));
        EXPECT_EQ(longerImage, ImagePath(longer->name()));
    }

    const std::string prefix = support::UniqueName("KvPre");
    std::string longerImage;
    std::unique_ptr<support::TestService> longer;
    std::unique_ptr<driver::Process> korvald;
    HWND main = nullptr;
};

TEST_F(TypedNameTest, UninstallOfATypedPrefixReportsItMissingAndLeavesTheLongerService)
{
    ASSERT_NO_FATAL_FAILURE(TypePrefixAndBrowse());
    driver::PostCommand(main, IDC_UNINSTALL);
    EXPECT_EQ("Do you really want to delete the specified service?",
              driver::AnswerMessageBox(korvald->Id(), IDYES).text);
    const driver::MessageBoxInfo missing = driver::AnswerMessageBox(korvald->Id(), IDOK);
    EXPECT_EQ(kNoSuchService, missing.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP | MB_OK), driver::StyleOf(missing));
    ASSERT_TRUE(driver::Sync(main));
    ExpectLongerUntouched();
    EXPECT_EQ(prefix, driver::ControlText(main, IDC_SERVICE_NAME));
}

TEST_F(TypedNameTest, InstallOfATypedPrefixCreatesThatServiceAndUninstallRemovesOnlyIt)
{
    ASSERT_NO_FATAL_FAILURE(TypePrefixAndBrowse());
    driver::PostCommand(main, IDC_INSTALL);
    // Notepad never talks to the SCM: install it as it is, the way the name was typed.
    const driver::MessageBoxInfo question = driver::AnswerMessageBox(korvald->Id(), IDNO);
    EXPECT_EQ(0u, question.text.find(std::string(kChosenFile) + " is not a service program:"));
    const driver::MessageBoxInfo installed = driver::AnswerMessageBox(korvald->Id(), IDOK);
    EXPECT_EQ(kInstalled, installed.text);
    ASSERT_TRUE(driver::Sync(main));
    EXPECT_TRUE(support::ServiceKeyExists(prefix));
    EXPECT_EQ(kChosenFile, ImagePath(prefix));
    ExpectLongerUntouched();
    // The refreshed list holds both names; the registry lists the shorter first,
    // so the refresh selects the new service itself.
    EXPECT_EQ(prefix, driver::ControlText(main, IDC_SERVICE_NAME));

    driver::PostCommand(main, IDC_UNINSTALL);
    EXPECT_EQ("Do you really want to delete the specified service?",
              driver::AnswerMessageBox(korvald->Id(), IDYES).text);
    EXPECT_EQ(kMarked, driver::AnswerMessageBox(korvald->Id(), IDOK).text);
    EXPECT_TRUE(driver::WaitUntil([&] { return !support::ServiceKeyExists(prefix); }));
    ExpectLongerUntouched();
}

} // namespace
