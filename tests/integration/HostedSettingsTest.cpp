// The hosted program's settings through the registry of the prefix: what the
// writers put there is what the reader gives back, defaults stand in for
// missing or unusable values, and values of any length are read whole.
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "services/hosting/HostedSettings.h"

namespace
{

class HostedSettingsTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, support::ServiceKeyPath(name).c_str());
        harness::PlatformTest::TearDown();
    }
    std::string name = support::UniqueName("KvSettings");
};

TEST_F(HostedSettingsTest, WrittenValuesReadBackAndMissingOnesTakeTheirDefaults)
{
    hosted::Settings defaults;
    {
        platform::RegKey key;
        ASSERT_EQ(ERROR_SUCCESS, hosted::OpenParameters(name, true, &key));
        ASSERT_EQ(ERROR_SUCCESS, hosted::WriteString(key.get(), hosted::kApplication, "C:\\app dir\\app.exe"));
    }
    ASSERT_EQ(ERROR_SUCCESS, hosted::ReadSettings(name, &defaults));
    EXPECT_EQ("C:\\app dir\\app.exe", defaults.application);
    EXPECT_EQ("C:\\app dir", defaults.directory) << "the program's folder";
    EXPECT_EQ("", defaults.parameters);
    EXPECT_EQ(0u, defaults.rotateBytes);
    EXPECT_EQ(0u, defaults.rotateFiles);
    EXPECT_EQ(hosted::ExitAction::Restart, defaults.exit);
    EXPECT_EQ(0u, defaults.restartDelay);
    EXPECT_EQ(1500u, defaults.throttle);
    EXPECT_EQ(1500u, defaults.stopTimeout);
    EXPECT_TRUE(defaults.environmentExtra.empty());
    EXPECT_TRUE(defaults.problems.empty());

    {
        platform::RegKey key;
        ASSERT_EQ(ERROR_SUCCESS, hosted::OpenParameters(name, false, &key));
        EXPECT_EQ(ERROR_SUCCESS, hosted::WriteString(key.get(), hosted::kAppDirectory, "%SystemRoot%"));
        EXPECT_EQ(ERROR_SUCCESS, hosted::WriteString(key.get(), hosted::kAppParameters, "-a \"b c\""));
        EXPECT_EQ(ERROR_SUCCESS, hosted::WriteString(key.get(), hosted::kAppStdout, "C:\\logs\\out.log"));
        EXPECT_EQ(ERROR_SUCCESS, hosted::WriteDword(key.get(), hosted::kAppRotateBytes, 4096));
        EXPECT_EQ(ERROR_SUCCESS, hosted::WriteDword(key.get(), hosted::kAppRestartDelay, 250));
        EXPECT_EQ(ERROR_SUCCESS, hosted::WriteMultiString(key.get(), hosted::kAppEnvironmentExtra, {"A=1", "", "B=2"}));
        EXPECT_EQ(ERROR_SUCCESS, hosted::WriteExitAction(key.get(), hosted::ExitAction::Ignore));
    }
    hosted::Settings read;
    ASSERT_EQ(ERROR_SUCCESS, hosted::ReadSettings(name, &read));
    EXPECT_EQ("C:\\windows", read.directory) << "expanded";
    EXPECT_EQ("-a \"b c\"", read.parameters);
    EXPECT_EQ("C:\\logs\\out.log", read.stdoutPath);
    EXPECT_EQ(4096u, read.rotateBytes);
    EXPECT_EQ(250u, read.restartDelay);
    EXPECT_EQ((std::vector<std::string>{"A=1", "B=2"}), read.environmentExtra);
    EXPECT_EQ(hosted::ExitAction::Ignore, read.exit);
    EXPECT_TRUE(read.problems.empty());
}

TEST_F(HostedSettingsTest, ValuesOfAnyLengthTypeAndContentAreReadSafely)
{
    platform::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, hosted::OpenParameters(name, true, &key));
    const std::string huge(300000, 'p');
    hosted::WriteString(key.get(), hosted::kAppParameters, huge);
    // Not NUL-ended, with a NUL inside: the text ends at the NUL.
    const char cut[] = {'a', 'b', '\0', 'c', 'd'};
    ::RegSetValueExA(key.get(), hosted::kAppStdout, 0, REG_SZ, reinterpret_cast<const BYTE*>(cut), sizeof cut);
    const BYTE three[3] = {1, 2, 3};
    ::RegSetValueExA(key.get(), hosted::kAppThrottle, 0, REG_DWORD, three, sizeof three);
    ::RegSetValueExA(key.get(), hosted::kApplication, 0, REG_BINARY, three, sizeof three);
    const char unterminated[] = {'X', '=', '1', '\0', 'Y', '=', '2'};
    ::RegSetValueExA(key.get(), hosted::kAppEnvironmentExtra, 0, REG_MULTI_SZ,
                     reinterpret_cast<const BYTE*>(unterminated), sizeof unterminated);
    key.reset();

    hosted::Settings read;
    ASSERT_EQ(ERROR_SUCCESS, hosted::ReadSettings(name, &read));
    EXPECT_EQ(huge, read.parameters);
    EXPECT_EQ("ab", read.stdoutPath);
    EXPECT_EQ(1500u, read.throttle);
    EXPECT_EQ("", read.application);
    EXPECT_EQ((std::vector<std::string>{"X=1", "Y=2"}), read.environmentExtra);
    EXPECT_EQ((std::vector<std::string>{"Application is not a string value; ignored",
                                        "AppThrottle is not a DWORD value; the default 1500 is used"}),
              read.problems);
}

TEST_F(HostedSettingsTest, AMissingKeyIsReportedWithItsCode)
{
    hosted::Settings read;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, hosted::ReadSettings(name, &read));
    EXPECT_EQ("", read.application);
}

TEST_F(HostedSettingsTest, AChangeWritesItsFieldsLeavesTheOthersAndEmptyTextRestoresTheDefault)
{
    {
        platform::RegKey key;
        ASSERT_EQ(ERROR_SUCCESS, hosted::OpenParameters(name, true, &key));
        hosted::WriteString(key.get(), hosted::kApplication, "C:\\app\\app.exe");
        hosted::WriteString(key.get(), hosted::kAppDirectory, "%SystemRoot%\\work");
        hosted::WriteString(key.get(), hosted::kAppStdout, "C:\\logs\\out.log");
        hosted::WriteDword(key.get(), hosted::kAppThrottle, 900);
    }
    hosted::StoredSettings before;
    ASSERT_EQ(ERROR_SUCCESS, hosted::ReadStoredSettings(name, &before));
    EXPECT_EQ("%SystemRoot%\\work", before.directory) << "shown as stored, not expanded";
    EXPECT_EQ("", before.parameters);
    EXPECT_EQ(hosted::ExitAction::Restart, before.exit);

    hosted::SettingsChange change;
    change.Set(hosted::kAppParameters, "--port 80");
    change.Set(hosted::kAppStdout, "");
    change.Set(hosted::kAppExit, "Exit");
    change.Set(hosted::kAppRestartDelay, "2500");
    ASSERT_EQ(ERROR_SUCCESS, hosted::WriteSettingsChange(name, change));

    hosted::StoredSettings after;
    ASSERT_EQ(ERROR_SUCCESS, hosted::ReadStoredSettings(name, &after));
    EXPECT_EQ("C:\\app\\app.exe", after.application);
    EXPECT_EQ("%SystemRoot%\\work", after.directory);
    EXPECT_EQ("--port 80", after.parameters);
    EXPECT_EQ("", after.stdoutPath);
    EXPECT_EQ(hosted::ExitAction::Exit, after.exit);
    EXPECT_EQ(2500u, after.restartDelay);
    platform::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, hosted::OpenParameters(name, false, &key));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              ::RegQueryValueExA(key.get(), hosted::kAppStdout, nullptr, nullptr, nullptr, nullptr))
        << "an emptied field removes its value";
    DWORD type = 0;
    EXPECT_EQ(ERROR_SUCCESS, ::RegQueryValueExA(key.get(), hosted::kAppParameters, nullptr, &type, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(REG_EXPAND_SZ), type);
    hosted::Settings used;
    ASSERT_EQ(ERROR_SUCCESS, hosted::ReadSettings(name, &used));
    EXPECT_EQ(900u, used.throttle) << "a value the change does not name stays";

    hosted::SettingsChange emptyApplication;
    emptyApplication.Set(hosted::kApplication, "");
    emptyApplication.Set(hosted::kAppParameters, "never written");
    const char* failed = nullptr;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, hosted::WriteSettingsChange(name, emptyApplication, &failed));
    EXPECT_STREQ(hosted::kApplication, failed);
    ASSERT_EQ(ERROR_SUCCESS, hosted::ReadStoredSettings(name, &after));
    EXPECT_EQ("--port 80", after.parameters) << "nothing is written when the program is missing";
}

TEST(HostedImagePathTest, OnlyTheHostVerbOfKorvaldcIsHosted)
{
    EXPECT_TRUE(hosted::IsHostedImagePath("\"C:\\Program Files\\Korvald\\korvaldc.exe\" host"));
    EXPECT_TRUE(hosted::IsHostedImagePath("C:\\Korvald\\KORVALDC.EXE HOST"));
    EXPECT_FALSE(hosted::IsHostedImagePath("\"C:\\Korvald\\korvaldc.exe\" audit"));
    EXPECT_FALSE(hosted::IsHostedImagePath("\"C:\\Korvald\\other.exe\" host"));
    EXPECT_FALSE(hosted::IsHostedImagePath("C:\\windows\\system32\\svchost.exe -k netsvcs"));
}

} // namespace
