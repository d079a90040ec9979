// The host's pure rules: arguments as the C runtime reads them back, the
// environment block, the throttled restart delay and the event line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostRules.h"
#include "services/hosting/HostedSettings.h"

namespace
{

TEST(HostRulesTest, QuotesAnArgumentOnlyWhenItMustAndKeepsItsBackslashes)
{
    const std::pair<const char*, const char*> rows[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir with blank\\", "\"C:\\dir with blank\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"C:\\no\\blank\\", "C:\\no\\blank\\"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, host::QuoteArgument(row.first)) << row.first;
}

TEST(HostRulesTest, TheCommandLineQuotesTheProgramAndAppendsTheStartParameters)
{
    EXPECT_EQ("\"C:\\Program Files\\app.exe\"", host::BuildCommandLine("C:\\Program Files\\app.exe", "", {}));
    EXPECT_EQ("\"C:\\app.exe\" -x \"y z\" \"one more\" two",
              host::BuildCommandLine("C:\\app.exe", "-x \"y z\"", {"one more", "two"}));
}

TEST(HostRulesTest, ExtraEnvironmentEntriesReplaceOrAdd)
{
    const char current[] = "=C:=C:\\dir\0Path=C:\\windows\0KEEP=1\0\0";
    const std::string block =
        host::BuildEnvironmentBlock(current, {"PATH=C:\\mine", "NEW=a=b", "noequals", "=empty name", ""});
    const char expected[] = "=C:=C:\\dir\0KEEP=1\0PATH=C:\\mine\0NEW=a=b\0";
    EXPECT_EQ(std::string(expected, sizeof expected), block);
    EXPECT_EQ(std::string("\0\0", 2), host::BuildEnvironmentBlock("\0", {}));
}

TEST(HostRulesTest, ShortRunsDoubleTheDelayUpToItsCeilingAndALongRunClearsIt)
{
    DWORD throttled = 0;
    std::vector<DWORD> delays;
    for (int run = 0; run < 12; ++run)
        delays.push_back(host::NextRestartDelay(0, 1500, 10, &throttled));
    const std::vector<DWORD> expected = {500,   1000,  2000,   4000,   8000,   16000,
                                         32000, 64000, 128000, 256000, 256000, 256000};
    EXPECT_EQ(expected, delays);
    EXPECT_EQ(0u, host::NextRestartDelay(0, 1500, 1500, &throttled));
    EXPECT_EQ(0u, throttled);
    EXPECT_EQ(500u, host::NextRestartDelay(0, 1500, 1499, &throttled));

    // The restart delay is the floor, and the first doubling starts from it.
    throttled = 0;
    EXPECT_EQ(6000u, host::NextRestartDelay(3000, 1500, 0, &throttled));
    EXPECT_EQ(3000u, host::NextRestartDelay(3000, 1500, 2000, &throttled));
    throttled = 0;
    EXPECT_EQ(400000u, host::NextRestartDelay(400000, 1500, 0, &throttled));
    EXPECT_EQ(hosted::kMaxThrottledDelay, throttled);
    // A throttle of 0 never throttles.
    throttled = 0;
    EXPECT_EQ(300u, host::NextRestartDelay(300, 0, 0, &throttled));
}

TEST(HostRulesTest, NamesAndStamps)
{
    EXPECT_EQ("C:\\logs\\out.log.3", host::RotatedName("C:\\logs\\out.log", 3));
    SYSTEMTIME time = {};
    time.wYear = 2026, time.wMonth = 1, time.wDay = 2, time.wHour = 3, time.wMinute = 4, time.wSecond = 5;
    time.wMilliseconds = 6;
    EXPECT_EQ("2026-01-02 03:04:05.006 started", host::EventLine(time, "started"));
    EXPECT_EQ("C:\\dir", hosted::FolderOf("C:\\dir\\prog.exe"));
    EXPECT_EQ("C:\\", hosted::FolderOf("C:\\prog.exe"));
    EXPECT_EQ("", hosted::FolderOf("prog.exe"));
}

TEST(HostRulesTest, ExitActionsByName)
{
    hosted::ExitAction action = hosted::ExitAction::Restart;
    EXPECT_TRUE(hosted::ParseExitAction("exit", &action));
    EXPECT_EQ(hosted::ExitAction::Exit, action);
    EXPECT_TRUE(hosted::ParseExitAction("IGNORE", &action));
    EXPECT_EQ(hosted::ExitAction::Ignore, action);
    // The other wrapper's fourth action is read too, though not offered.
    EXPECT_TRUE(hosted::ParseExitAction("suicide", &action));
    EXPECT_EQ(hosted::ExitAction::Suicide, action);
    EXPECT_FALSE(hosted::ParseExitAction("Explode", &action));
    EXPECT_FALSE(hosted::ParseExitAction("", &action));
    EXPECT_EQ(hosted::ExitAction::Suicide, action);
    EXPECT_STREQ("Restart", hosted::ExitActionName(hosted::ExitAction::Restart));
}

} // namespace
