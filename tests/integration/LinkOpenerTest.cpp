#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "about/LinkOpener.h"
#include "support/LinkHandler.h"
#include "integration/Harness.h"
#include "platform/Registry.h"

namespace
{

// No program is registered for this scheme, so the shell refuses it.
const char kRefusedTarget[] = "korvaldtest:page-42";

int ShellCode(const char* target)
{
    return static_cast<int>(
        reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOW)));
}

size_t CountCalls(platform::Call call)
{
    const auto& log = platform::CallLog();
    return static_cast<size_t>(std::count(log.begin(), log.end(), call));
}

class LinkOpenerTest : public harness::PlatformTest
{
};

TEST_F(LinkOpenerTest, ShellOpensTargetWithoutReadingRegistry)
{
    const std::string defaultLog = support::BinPath("link_logger.log");
    ::DeleteFileA(defaultLog.c_str());
    support::HtmOpenCommand htm(support::LoggerCommand(support::FreshLogPath("unused")).c_str());

    const int result = OpenLink(support::BinPath("link_logger.exe").c_str(), SW_SHOW);

    EXPECT_GT(result, 32);
    EXPECT_EQ(0u, CountCalls(platform::Call::RegOpenKeyEx));
    EXPECT_EQ(0u, CountCalls(platform::Call::RegQueryValue));
    // The shell started the program itself, without arguments.
    const std::vector<std::string> lines = support::WaitForLines(defaultLog, 1);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(std::string::npos, lines[0].find("--log="));
    ::DeleteFileA(defaultLog.c_str());
}

TEST_F(LinkOpenerTest, RefusedTargetRunsHtmOpenCommandWithPlaceholderReplaced)
{
    ASSERT_LE(ShellCode(kRefusedTarget), 32) << "the prefix opens the test scheme";
    const std::string log = support::FreshLogPath("fallback");
    support::HtmOpenCommand htm((support::LoggerCommand(log) + " --after-placeholder").c_str());

    const int result = OpenLink(kRefusedTarget, SW_SHOW);

    EXPECT_GT(result, 32);
    const std::vector<std::string> lines = support::WaitForLines(log, 1);
    ASSERT_EQ(1u, lines.size());
    // Cut at the quoted placeholder (its blank kept), one more blank, the target.
    EXPECT_EQ("\"" + support::BinPath("link_logger.exe") + "\" --log=" + log + "  " + kRefusedTarget, lines[0]);
    EXPECT_EQ(2u, CountCalls(platform::Call::RegOpenKeyEx));
    ::DeleteFileA(log.c_str());
}

TEST_F(LinkOpenerTest, MailAddressTheShellRefusesGoesToHtmOpenCommandToo)
{
    support::HiddenClassesKey mailto("mailto");
    const char target[] = "mailto:author@example.org";
    ASSERT_LE(ShellCode(target), 32);
    const std::string log = support::FreshLogPath("mailto");
    support::HtmOpenCommand htm(support::LoggerCommand(log).c_str());

    EXPECT_GT(OpenLink(target, SW_SHOW), 32);
    const std::vector<std::string> lines = support::WaitForLines(log, 1);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(" mailto:author@example.org", lines[0].substr(lines[0].size() - strlen(target) - 1));
    ::DeleteFileA(log.c_str());
}

TEST_F(LinkOpenerTest, WithoutHtmKeyTheShellsCodeComesBack)
{
    support::HiddenClassesKey htm(".htm");
    ASSERT_FALSE(support::ClassesKeyExists(".htm"));
    const int shell = ShellCode(kRefusedTarget);

    EXPECT_EQ(shell, OpenLink(kRefusedTarget, SW_SHOW));
    EXPECT_EQ(1u, CountCalls(platform::Call::RegOpenKeyEx));
}

TEST_F(LinkOpenerTest, WithoutOpenCommandTheShellsCodeComesBack)
{
    support::HtmOpenCommand htm(nullptr);
    const int shell = ShellCode(kRefusedTarget);

    EXPECT_EQ(shell, OpenLink(kRefusedTarget, SW_SHOW));
    EXPECT_EQ(2u, CountCalls(platform::Call::RegOpenKeyEx));
}

TEST_F(LinkOpenerTest, MissingBrowserGivesWinExecsCode)
{
    support::HtmOpenCommand htm("C:\\korvald-no-such-folder\\browser.exe \"%1\"");

    const int result = OpenLink(kRefusedTarget, SW_SHOW);

    EXPECT_LE(result, 32);
    EXPECT_TRUE(result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND) << result;
}

TEST_F(LinkOpenerTest, CommandLineOver519CharactersIsNotRunAndTheShellsCodeComesBack)
{
    const std::string log = support::FreshLogPath("toolong");
    const std::string kept = support::LoggerCommand(log).substr(0, support::LoggerCommand(log).size() - 4);
    // Kept part, blank and target: exactly one character too many.
    const size_t padding = 519 - kept.size() - 1 - strlen(kRefusedTarget);
    const std::string target = std::string(kRefusedTarget) + "/" + std::string(padding, 'x');
    support::HtmOpenCommand htm(support::LoggerCommand(log).c_str());
    const int shell = ShellCode(target.c_str());
    ASSERT_LE(shell, 32);

    EXPECT_EQ(shell, OpenLink(target.c_str(), SW_SHOW));
    // And one character less runs.
    const std::string fits = target.substr(0, target.size() - 1);
    EXPECT_GT(OpenLink(fits.c_str(), SW_SHOW), 32);
    const std::vector<std::string> lines = support::WaitForLines(log, 1);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(519u, lines[0].size());
    ::DeleteFileA(log.c_str());
}

class ReadRegistryDefaultTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        harness::PlatformTest::TearDown();
    }
    static constexpr const char* kKey = "Software\\KorvaldTests\\DefaultValue";
};

TEST_F(ReadRegistryDefaultTest, ReadsValuesUpTo259Characters)
{
    for (size_t length : {size_t(0), size_t(1), size_t(259)}) {
        const std::string value(length, 'v');
        ASSERT_TRUE(support::SetDefaultValue(HKEY_CURRENT_USER, kKey, value));
        char out[MAX_PATH];
        memset(out, '#', sizeof out);
        EXPECT_EQ(ERROR_SUCCESS, ReadRegistryDefault(HKEY_CURRENT_USER, kKey, out)) << length;
        EXPECT_EQ(value, std::string(out)) << length;
    }
}

TEST_F(ReadRegistryDefaultTest, LongerValueFailsAndLeavesOutAlone)
{
    ASSERT_TRUE(support::SetDefaultValue(HKEY_CURRENT_USER, kKey, std::string(260, 'v')));
    char out[MAX_PATH] = "kept";
    EXPECT_EQ(ERROR_MORE_DATA, ReadRegistryDefault(HKEY_CURRENT_USER, kKey, out));
    EXPECT_STREQ("kept", out);
}

TEST_F(ReadRegistryDefaultTest, MissingKeyGivesRegistrysCode)
{
    char out[MAX_PATH] = "kept";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRegistryDefault(HKEY_CURRENT_USER, kKey, out));
    EXPECT_STREQ("kept", out);

    platform::InjectFault(platform::Call::RegQueryValue, 1, ERROR_ACCESS_DENIED);
    ASSERT_TRUE(support::SetDefaultValue(HKEY_CURRENT_USER, kKey, "value"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, ReadRegistryDefault(HKEY_CURRENT_USER, kKey, out));
    EXPECT_STREQ("kept", out);
}

TEST_F(ReadRegistryDefaultTest, KeyNameAndDestinationMayBeOneBuffer)
{
    ASSERT_TRUE(support::SetDefaultValue(HKEY_CURRENT_USER, kKey, "the value"));
    char buffer[MAX_PATH];
    lstrcpyA(buffer, kKey);
    EXPECT_EQ(ERROR_SUCCESS, ReadRegistryDefault(HKEY_CURRENT_USER, buffer, buffer));
    EXPECT_STREQ("the value", buffer);
}

TEST_F(LinkOpenerTest, ReportShowsReasonWithExclamationIcon)
{
    ReportLinkError(2);
    ReportLinkError(33);
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ("Can't open link:\n\nThe specified file was not found.", messages.Shown()[0].text);
    EXPECT_EQ(48u, messages.Shown()[0].style);
    EXPECT_EQ("Can't open link:\n\nUnknown Error (33) occurred.", messages.Shown()[1].text);
}

} // namespace

namespace
{

// The set-up above changes the prefix's file associations; it must put them back.
TEST(LinkTestSetup, HiddenClassesKeyComesBackWithItsValuesAndSubkeys)
{
    const char name[] = "KorvaldTest.Hidden";
    ASSERT_TRUE(support::SetDefaultValue(HKEY_CLASSES_ROOT, name, "top"));
    ASSERT_TRUE(support::SetDefaultValue(HKEY_CLASSES_ROOT, std::string(name) + "\\shell\\open\\command", "cmd"));
    {
        support::HiddenClassesKey hidden(name);
        EXPECT_FALSE(support::ClassesKeyExists(name));
        support::SetDefaultValue(HKEY_CLASSES_ROOT, name, "replaced meanwhile");
    }
    char value[MAX_PATH] = {};
    LONG size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CLASSES_ROOT, name, value, &size));
    EXPECT_STREQ("top", value);
    size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CLASSES_ROOT, (std::string(name) + "\\shell\\open\\command").c_str(),
                                              value, &size));
    EXPECT_STREQ("cmd", value);
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, name);

    // A key that was not there stays away.
    {
        support::HiddenClassesKey hidden(name);
        support::SetDefaultValue(HKEY_CLASSES_ROOT, name, "made meanwhile");
    }
    EXPECT_TRUE(support::ClassesKeyExists(name)) << "only hidden keys are touched";
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, name);
}

} // namespace
