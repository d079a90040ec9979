// The host's pure rules: arguments as the C runtime reads them back, the
// environment block, the process plan, the stop ladder and its times, the
// throttled restart delay and the event line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostRules.h"
#include "services/hosting/HostedSettings.h"

namespace
{

// An environment block written as one literal: its entries, each NUL-ended,
// and the literal's own NUL as the block's last.
template <size_t N> std::string Block(const char (&text)[N])
{
    return std::string(text, N);
}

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

TEST(HostRulesTest, AReplacementEnvironmentStandsInForTheHostsOwnAndTheExtraEntriesApplyOnTop)
{
    const char current[] = "Path=C:\\windows\0KEEP=1\0\0";
    struct Row {
        const char* what;
        std::vector<std::string> replacement, extra;
        std::string expected;
    };
    const Row rows[] = {
        {"no replacement", {}, {"NEW=2"}, Block("Path=C:\\windows\0KEEP=1\0NEW=2\0")},
        {"replaced", {"ONLY=1", "", "Path=C:\\mine"}, {}, Block("ONLY=1\0Path=C:\\mine\0")},
        {"replaced, extra on top",
         {"ONLY=1", "PATH=C:\\mine"},
         {"path=C:\\extra", "MORE=3"},
         Block("ONLY=1\0path=C:\\extra\0MORE=3\0")},
        // UTF-8 names: the same name in the other case is replaced, a look-alike is not.
        {"names outside ASCII",
         {"\xCE\xB1\xCE\xB2=1", "A=2"},
         {"\xCE\x91\xCE\x92=3", "\xCE\x91=4"},
         Block("A=2\0\xCE\x91\xCE\x92=3\0\xCE\x91=4\0")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, host::ProgramEnvironment(current, row.replacement, row.extra)) << row.what;
}

// Entries are set in order, each expanded against what the entries before it
// left, as the other wrapper sets them: B=%A%x sees the A just above it.
TEST(HostRulesTest, EachEnvironmentEntryIsExpandedAfterTheOnesBeforeIt)
{
    const char current[] = "Path=C:\\windows\0HOME=C:\\home\0\0";
    struct Row {
        const char* what;
        std::vector<std::string> replacement, extra;
        std::string expected;
    };
    const Row rows[] = {
        {"an entry above", {}, {"A=1", "B=%A%x"}, Block("Path=C:\\windows\0HOME=C:\\home\0A=1\0B=1x\0")},
        {"the host's own, in any case",
         {},
         {"P=%PATH%;C:\\more"},
         Block("Path=C:\\windows\0HOME=C:\\home\0P=C:\\windows;C:\\more\0")},
        {"an entry set again sees its former value",
         {},
         {"Path=%Path%;C:\\bin", "Path=%Path%;C:\\tools"},
         Block("HOME=C:\\home\0Path=C:\\windows;C:\\bin;C:\\tools\0")},
        {"one below is not seen yet", {}, {"B=%A%x", "A=1"}, Block("Path=C:\\windows\0HOME=C:\\home\0B=%A%x\0A=1\0")},
        {"unknown names and lone signs stay",
         {},
         {"C=%NONE%%HOME%50%"},
         Block("Path=C:\\windows\0HOME=C:\\home\0C=%NONE%C:\\home50%\0")},
        {"the replacement reads the host's own and its entries above",
         {"A=%HOME%\\a", "B=%A%\\b"},
         {"C=%B%\\c"},
         Block("A=C:\\home\\a\0B=C:\\home\\a\\b\0C=C:\\home\\a\\b\\c\0")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, host::ProgramEnvironment(current, row.replacement, row.extra)) << row.what;
    EXPECT_EQ("%%", host::ExpandIn(current, "%%"));
    EXPECT_EQ("x C:\\home", host::ExpandIn(current, "x %home%"));
}

// A quoted folder or file is read as the path inside its quotes.
TEST(HostRulesTest, AQuotedPathLosesItsQuotes)
{
    const std::pair<const char*, const char*> rows[] = {
        {"\"C:\\My Logs\\out.log\"", "C:\\My Logs\\out.log"},
        {"C:\\plain", "C:\\plain"},
        {"\"\"", ""},
        {"\"", "\""},
        {"\"C:\\half", "\"C:\\half"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, hosted::WithoutQuotes(row.first)) << row.first;
}

TEST(HostRulesTest, TheProcessPlanTakesUsableSettingsAndNamesTheOthers)
{
    const DWORD normal = NORMAL_PRIORITY_CLASS, suspended = CREATE_SUSPENDED;
    struct Row {
        const char* what;
        DWORD priority;
        const char* affinity;
        ULONGLONG machine;
        DWORD flags;
        DWORD priorityClass;
        ULONGLONG mask;
        const char* problem; // "" for none
    };
    const Row rows[] = {
        {"defaults", normal, "", 0xF, suspended | normal | CREATE_NO_WINDOW, normal, 0, ""},
        {"idle on two processors", IDLE_PRIORITY_CLASS, "1-2", 0xF, suspended | IDLE_PRIORITY_CLASS | CREATE_NO_WINDOW,
         IDLE_PRIORITY_CLASS, 0x6, ""},
        {"no class", 12345, "", 0xF, suspended | normal | CREATE_NO_WINDOW, normal, 0,
         "AppPriority 12345 is not a priority class; normal is used"},
        {"no list", normal, "0-", 0xF, suspended | normal | CREATE_NO_WINDOW, normal, 0,
         "AppAffinity \"0-\" is not a list of processors; all processors are used"},
        // The listed processors the machine has, as the other wrapper keeps them.
        {"a processor the machine lacks", normal, "0,4", 0xF, suspended | normal | CREATE_NO_WINDOW, normal, 0x1,
         "AppAffinity 0,4 names processors this machine lacks (it has 0-3); it runs on 0"},
        {"some the machine lacks", normal, "1-5", 0xF, suspended | normal | CREATE_NO_WINDOW, normal, 0xE,
         "AppAffinity 1-5 names processors this machine lacks (it has 0-3); it runs on 1-3"},
        {"none the machine has", normal, "4-5", 0xF, suspended | normal | CREATE_NO_WINDOW, normal, 0,
         "AppAffinity 4-5 names no processor this machine has (it has 0-3); all processors are used"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const host::ProcessPlan plan = host::PlanProcess(row.priority, row.affinity, row.machine);
        EXPECT_EQ(row.flags, plan.creationFlags);
        EXPECT_EQ(row.priorityClass, plan.priorityClass);
        EXPECT_EQ(row.mask, plan.affinity);
        EXPECT_EQ(*row.problem ? std::vector<std::string>{row.problem} : std::vector<std::string>{}, plan.problems);
    }
}

TEST(HostRulesTest, TheStopLadderSkipsItsStepsByBitAndCapsTheirWaits)
{
    using host::StopMethod;
    const DWORD cap = host::kMaxStopStepWait, terminate = host::kTerminateWait;
    struct Row {
        DWORD skip;
        DWORD console, window, threads;
        std::vector<std::pair<StopMethod, DWORD>> steps;
    };
    const Row rows[] = {
        {0,
         1500,
         1500,
         1500,
         {{StopMethod::Console, 1500},
          {StopMethod::Window, 1500},
          {StopMethod::Threads, 1500},
          {StopMethod::Terminate, terminate}}},
        {hosted::kSkipConsole | hosted::kSkipThreads,
         1,
         2,
         3,
         {{StopMethod::Window, 2}, {StopMethod::Terminate, terminate}}},
        {hosted::kSkipTerminate,
         0,
         cap,
         cap + 1,
         {{StopMethod::Console, 0}, {StopMethod::Window, cap}, {StopMethod::Threads, cap}}},
        {15, 1, 2, 3, {}},
        // Bits the other wrapper does not define are left alone.
        {16 | hosted::kSkipWindow,
         MAXDWORD,
         0,
         0,
         {{StopMethod::Console, cap}, {StopMethod::Threads, 0}, {StopMethod::Terminate, terminate}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.skip);
        std::vector<std::pair<StopMethod, DWORD>> steps;
        for (const host::StopStep& step : host::StopLadder(row.skip, row.console, row.window, row.threads))
            steps.emplace_back(step.method, step.wait);
        EXPECT_EQ(row.steps, steps);
    }
    EXPECT_EQ((std::vector<std::string>{"AppStopMethodWindow 300001 ms is above the longest wait of a stop step; "
                                        "300000 is used"}),
              host::StopWaitProblems({{"AppStopMethodConsole", cap}, {"AppStopMethodWindow", cap + 1}}));
}

TEST(HostRulesTest, TheStopStepsTimeCoversEveryStepOfTheLadderAndNeverWraps)
{
    struct Row {
        DWORD skip, console, window, threads;
        DWORD time;
    };
    const DWORD all = hosted::kSkipConsole | hosted::kSkipWindow | hosted::kSkipThreads | hosted::kSkipTerminate;
    const DWORD cap = host::kMaxStopStepWait;
    const Row rows[] = {
        {all, 1500, 1500, 1500, host::kStopMargin},
        {0, 1500, 1500, 1500, 4500 + host::kTerminateWait + host::kStopMargin},
        {hosted::kSkipTerminate, 100, 0, 0, 100 + host::kStopMargin},
        {hosted::kSkipWindow, 100000, 50000, 40000, 140000 + host::kTerminateWait + host::kStopMargin},
        {0, MAXDWORD, MAXDWORD, MAXDWORD, 3 * cap + host::kTerminateWait + host::kStopMargin},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.time, hosted::StopStepsTime(row.skip, row.console, row.window, row.threads));
        // The time is the ladder's the host walks.
        DWORD ladder = host::kStopMargin;
        for (const host::StopStep& step : host::StopLadder(row.skip, row.console, row.window, row.threads))
            ladder += step.wait;
        EXPECT_EQ(row.time, ladder);
    }
    EXPECT_EQ(7u, host::AddSaturated(3, 4));
    EXPECT_EQ(MAXDWORD, host::AddSaturated(MAXDWORD, 1));
    EXPECT_EQ(MAXDWORD, host::AddSaturated(MAXDWORD - 5, 5));
    EXPECT_EQ(MAXDWORD, host::AddSaturated(1, MAXDWORD));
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

TEST(HostRulesTest, AnExitCodeOfItsOwnWinsOverTheDefaultAction)
{
    hosted::Settings settings;
    settings.exit = hosted::ExitAction::Restart;
    settings.exitByCode = {
        {0, hosted::ExitAction::Exit}, {3, hosted::ExitAction::Ignore}, {4294967295u, hosted::ExitAction::Suicide}};
    const std::pair<DWORD, hosted::ExitAction> rows[] = {
        {0, hosted::ExitAction::Exit},    {3, hosted::ExitAction::Ignore},   {4294967295u, hosted::ExitAction::Suicide},
        {1, hosted::ExitAction::Restart}, {30, hosted::ExitAction::Restart},
    };
    for (const auto& [code, action] : rows)
        EXPECT_EQ(action, hosted::ExitActionFor(settings, code)) << code;

    for (const char* name : {"0", "3", "0003", "4294967295"})
        EXPECT_TRUE(hosted::IsExitCodeName(name)) << name;
    for (const char* name : {"", "x3", "3 ", "-1", "4294967296", "Default"})
        EXPECT_FALSE(hosted::IsExitCodeName(name)) << name;
}

} // namespace
