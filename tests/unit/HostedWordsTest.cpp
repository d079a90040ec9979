// korvaldc set's words for a hosted service: each field to the one setting it
// changes, numbers, exit words and the program's arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/HostedWords.h"

namespace
{

TEST(HostedWords, NumbersAreDecimalAndFitADword)
{
    const struct {
        const char* text;
        bool taken;
        DWORD value;
    } rows[] = {
        {"0", true, 0},
        {"1500", true, 1500},
        {"0042", true, 42},
        {"4294967295", true, 4294967295UL},
        {"00000000004294967295", true, 4294967295UL},
        {"4294967296", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"12ms", false, 0},
    };
    for (const auto& row : rows) {
        DWORD value = 777;
        EXPECT_EQ(row.taken, ParseDword(row.text, value)) << "\"" << row.text << "\"";
        EXPECT_EQ(row.taken ? row.value : 777u, value) << "\"" << row.text << "\"";
    }
}

TEST(HostedWords, ExitWordsAreTheHostsActionsInLowerCase)
{
    const std::pair<const char*, hosted::ExitAction> rows[] = {{"restart", hosted::ExitAction::Restart},
                                                               {"ignore", hosted::ExitAction::Ignore},
                                                               {"exit", hosted::ExitAction::Exit}};
    for (const auto& row : rows) {
        hosted::ExitAction action = hosted::ExitAction::Restart;
        ASSERT_TRUE(ExitActionFromWord(row.first, action)) << row.first;
        EXPECT_EQ(row.second, action);
        EXPECT_EQ(row.first, ExitActionWord(row.second));
        // What is written is what the host reads back.
        hosted::ExitAction read = hosted::ExitAction::Restart;
        ASSERT_TRUE(hosted::ParseExitAction(hosted::ExitActionName(action), &read));
        EXPECT_EQ(row.second, read);
    }
    hosted::ExitAction untouched = hosted::ExitAction::Ignore;
    for (const char* word : {"Restart", "stop", "", "restart "})
        EXPECT_FALSE(ExitActionFromWord(word, untouched)) << word;
    EXPECT_EQ(hosted::ExitAction::Ignore, untouched);
}

// Which setting a change holds, as text, so that a table can name it.
std::string Describe(const hosted::SettingsChange& change)
{
    std::string text;
    const auto add = [&text](const char* name, const std::string& value) {
        text += (text.empty() ? "" : ";") + std::string(name) + "=" + value;
    };
    for (const auto& [value, written] : change.Entries())
        add(value->name, written);
    return text;
}

TEST(HostedWords, EachFieldChangesItsOneSetting)
{
    const struct {
        const char* field;
        std::vector<std::string> values;
        const char* change;
    } rows[] = {
        {"app", {"C:\\Program Files\\web\\web.exe"}, "Application=C:\\Program Files\\web\\web.exe"},
        {"dir", {"%ProgramData%\\web"}, "AppDirectory=%ProgramData%\\web"},
        {"dir", {""}, "AppDirectory="},
        {"stdout", {"C:\\logs\\out.log"}, "AppStdout=C:\\logs\\out.log"},
        {"stdout", {""}, "AppStdout="},
        {"stderr", {"C:\\logs\\err.log"}, "AppStderr=C:\\logs\\err.log"},
        {"stderr", {""}, "AppStderr="},
        // A size alone turns rotation on, while running; no size turns it off.
        {"rotate-bytes", {"1048576"}, "AppRotateBytes=1048576;AppRotateFiles=1;AppRotateOnline=1"},
        {"rotate-bytes", {"0"}, "AppRotateBytes=0;AppRotateFiles=0"},
        {"rotate-bytes",
         {"18446744073709551615"},
         "AppRotateBytes=18446744073709551615;AppRotateFiles=1;AppRotateOnline=1"},
        {"rotate-bytes", {"004294967296"}, "AppRotateBytes=4294967296;AppRotateFiles=1;AppRotateOnline=1"},
        {"env", {"A=1", "PATH=C:\\bin;%PATH%", "=C:=C:\\"}, "AppEnvironment=A=1\nPATH=C:\\bin;%PATH%\n=C:=C:\\"},
        {"env", {}, "AppEnvironment="},
        {"env", {""}, "AppEnvironment="},
        {"env-extra", {"B=two words", "C="}, "AppEnvironmentExtra=B=two words\nC="},
        {"stdin", {"C:\\in.txt"}, "AppStdin=C:\\in.txt"},
        {"stdin", {""}, "AppStdin="},
        {"priority", {"above-normal"}, "AppPriority=above-normal"},
        {"priority", {"idle"}, "AppPriority=idle"},
        {"affinity", {"3,0-1"}, "AppAffinity=0-1,3"},
        {"affinity", {"all"}, "AppAffinity="},
        {"no-console", {"on"}, "AppNoConsole=1"},
        {"rotate", {"on"}, "AppRotateFiles=1"},
        {"rotate", {"off"}, "AppRotateFiles=0"},
        {"rotate-online", {"off"}, "AppRotateOnline=0"},
        {"rotate-seconds", {"86400"}, "AppRotateSeconds=86400"},
        {"rotate-keep", {"7"}, "KorvaldRotateKeep=7"},
        {"rotate-keep-days", {"30"}, "KorvaldRotateKeepDays=30"},
        {"rotate-delay", {"5000"}, "AppRotateDelay=5000"},
        {"rotate-at", {"daily"}, "KorvaldRotateAt=daily"},
        {"rotate-at", {"Hourly"}, "KorvaldRotateAt=hourly"},
        {"rotate-at", {"never"}, "KorvaldRotateAt="},
        {"stdout-copy-truncate", {"on"}, "AppStdoutCopyAndTruncate=1"},
        {"stderr-copy-truncate", {"off"}, "AppStderrCopyAndTruncate=0"},
        {"timestamps", {"on"}, "AppTimestampLog=1"},
        {"throttle", {"0"}, "AppThrottle=0"},
        {"stop-skip", {"none"}, "AppStopMethodSkip=0"},
        {"stop-skip", {"console,threads"}, "AppStopMethodSkip=5"},
        {"stop-skip", {"window,terminate"}, "AppStopMethodSkip=10"},
        {"stop-console", {"3000"}, "AppStopMethodConsole=3000"},
        {"stop-window", {"0"}, "AppStopMethodWindow=0"},
        {"stop-threads", {"250"}, "AppStopMethodThreads=250"},
        {"kill-tree", {"off"}, "AppKillProcessTree=0"},
        {"restart-delay", {"4294967295"}, "AppRestartDelay=4294967295"},
        {"exit", {"ignore"}, "AppExit=Ignore"},
        {"exit", {"exit"}, "AppExit=Exit"},
        // args: each word is one argument of the program, quoted by the host's routine.
        {"args", {"--port", "80", "-v"}, "AppParameters=--port 80 -v"},
        {"args", {"--name", "two words", "C:\\dir\\"}, "AppParameters=--name \"two words\" C:\\dir\\"},
        {"args", {"say \"hi\""}, "AppParameters=\"say \\\"hi\\\"\""},
        {"args", {"a", ""}, "AppParameters=a \"\""},
        {"args", {""}, "AppParameters="},
        {"args", {}, "AppParameters="},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.field) + " " + std::to_string(row.values.size()));
        EXPECT_TRUE(IsHostedField(row.field));
        hosted::SettingsChange change;
        std::string problem;
        ASSERT_TRUE(ParseHostedField(row.field, row.values, change, problem)) << problem;
        EXPECT_EQ(row.change, Describe(change));
    }
}

// A batch file's arguments go through cmd: quoted by cmd's rule, and after
// the words that name the file when the service runs it through the
// interpreter, which would otherwise run nothing (or what the words say).
TEST(HostedWords, ArgsOfABatchFileAreQuotedForCmdAfterTheWordsThatNameIt)
{
    const struct {
        const char* application; // as stored
        const char* parameters;
        std::vector<std::string> values;
        const char* change;
    } rows[] = {
        {"%ComSpec%",
         "/c \"C:\\svc\\run.bat\" old",
         {"a&b", "c^d", "plain"},
         "AppParameters=/c \"C:\\svc\\run.bat\" \"a&b\" \"c^d\" plain"},
        {"%ComSpec%",
         "/c \"C:\\svc\\run.bat\"",
         {"x|y", "<in>", "(p)", "50%", "!v!", "say \"hi\""},
         "AppParameters=/c \"C:\\svc\\run.bat\" \"x|y\" \"<in>\" \"(p)\" \"50%\" \"!v!\" \"say \"\"hi\"\"\""},
        {"C:\\Windows\\System32\\cmd.exe",
         "/d /c C:\\svc\\run.cmd  -v",
         {"a b"},
         "AppParameters=/d /c C:\\svc\\run.cmd \"a b\""},
        // No arguments: the interpreter still names the file.
        {"%ComSpec%", "/c \"C:\\svc\\run.bat\" old", {}, "AppParameters=/c \"C:\\svc\\run.bat\""},
        {"%ComSpec%", "/c \"C:\\svc\\run.bat\" old", {""}, "AppParameters=/c \"C:\\svc\\run.bat\""},
        // The batch file as the program, as the other wrapper keeps it.
        {"C:\\svc\\run.cmd", "old", {"a&b"}, "AppParameters=\"a&b\""},
        {"C:\\svc\\run.cmd", "old", {}, "AppParameters="},
        // Any other program: the C runtime's rule, as before.
        {"C:\\svc\\app.exe", "old", {"a&b", "say \"hi\""}, "AppParameters=a&b \"say \\\"hi\\\"\""},
        {"%ComSpec%", "/c dir", {"a&b"}, "AppParameters=a&b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.application) + " " + row.parameters);
        hosted::StoredSettings stored;
        stored.application = row.application;
        stored.parameters = row.parameters;
        hosted::SettingsChange change;
        std::string problem;
        ASSERT_TRUE(ParseHostedField("args", row.values, change, problem, &stored)) << problem;
        EXPECT_EQ(row.change, Describe(change));
    }

    // A line break would end cmd's line there: refused, nothing changed.
    hosted::StoredSettings stored;
    stored.application = "%ComSpec%";
    stored.parameters = "/c \"C:\\svc\\run.bat\"";
    hosted::SettingsChange change;
    std::string problem;
    EXPECT_FALSE(ParseHostedField("args", {"ok", "two\nlines"}, change, problem, &stored));
    EXPECT_EQ("A batch file's argument cannot hold a line break: cmd ends its command line there.", problem);
    EXPECT_TRUE(change.Empty());
    EXPECT_EQ("\"a&b\" \"\"", JoinProgramArguments("C:\\x\\RUN.CMD", {"a&b", ""}));
    EXPECT_EQ("a&b \"\"", JoinProgramArguments("C:\\x\\run.exe", {"a&b", ""}));
}

TEST(HostedWords, WordsThatMakeNoChangeAreRefusedWithAReason)
{
    const struct {
        const char* field;
        std::vector<std::string> values;
        const char* problem;
    } rows[] = {
        {"app", {""}, "app takes the program to run; it cannot be empty."},
        {"app", {}, "app takes one value."},
        {"dir", {}, "dir takes one value."},
        {"stdout", {"a", "b"}, "stdout takes one value."},
        {"rotate-bytes", {}, "rotate-bytes takes one value."},
        {"rotate-bytes", {"-1"}, "rotate-bytes takes a whole number of bytes from 0 to 18446744073709551615."},
        {"rotate-bytes", {"1MB"}, "rotate-bytes takes a whole number of bytes from 0 to 18446744073709551615."},
        {"rotate-bytes",
         {"18446744073709551616"},
         "rotate-bytes takes a whole number of bytes from 0 to 18446744073709551615."},
        {"env", {"A=1", "B"}, "env takes NAME=VALUE entries: \"B\" is none."},
        {"env-extra", {"=1"}, "env-extra takes NAME=VALUE entries: \"=1\" is none."},
        {"env-extra", {"A=1", ""}, "env-extra takes NAME=VALUE entries: \"\" is none."},
        {"stdin", {}, "stdin takes one value."},
        {"priority", {"Normal"}, "priority takes realtime, high, above-normal, normal, below-normal or idle."},
        {"priority", {"32"}, "priority takes realtime, high, above-normal, normal, below-normal or idle."},
        {"priority", {"above normal"}, "priority takes realtime, high, above-normal, normal, below-normal or idle."},
        {"affinity", {"64"}, "affinity takes all or a list of processors from 0 to 63 such as 0-1,3."},
        {"affinity", {""}, "affinity takes all or a list of processors from 0 to 63 such as 0-1,3."},
        {"affinity", {"1-"}, "affinity takes all or a list of processors from 0 to 63 such as 0-1,3."},
        {"affinity", {"ALL"}, "affinity takes all or a list of processors from 0 to 63 such as 0-1,3."},
        {"rotate", {"1"}, "rotate takes on or off."},
        {"timestamps", {"yes"}, "timestamps takes on or off."},
        {"kill-tree", {"ON"}, "kill-tree takes on or off."},
        {"no-console", {}, "no-console takes one value."},
        {"rotate-keep", {"-1"}, "rotate-keep takes a whole number of files from 0 to 4294967295."},
        {"rotate-delay", {"1s"}, "rotate-delay takes a whole number of milliseconds from 0 to 4294967295."},
        {"rotate-at", {"weekly"}, "rotate-at takes hourly, daily or never."},
        {"rotate-at", {""}, "rotate-at takes hourly, daily or never."},
        {"stdout-copy-truncate", {"1"}, "stdout-copy-truncate takes on or off."},
        {"rotate-seconds", {"1h"}, "rotate-seconds takes a whole number of seconds from 0 to 4294967295."},
        {"rotate-keep-days", {"4294967296"}, "rotate-keep-days takes a whole number of days from 0 to 4294967295."},
        {"throttle", {"1.5"}, "throttle takes a whole number of milliseconds from 0 to 4294967295."},
        {"stop-console", {""}, "stop-console takes a whole number of milliseconds from 0 to 4294967295."},
        {"stop-skip",
         {"console,kill"},
         "stop-skip takes none or console, window, threads and terminate, joined by commas."},
        {"stop-skip", {""}, "stop-skip takes none or console, window, threads and terminate, joined by commas."},
        {"stop-skip",
         {"none,console"},
         "stop-skip takes none or console, window, threads and terminate, joined by commas."},
        {"restart-delay", {"4294967296"}, "restart-delay takes a whole number of milliseconds from 0 to 4294967295."},
        {"exit", {"stop"}, "exit takes restart, ignore or exit."},
        {"exit", {}, "exit takes one value."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        hosted::SettingsChange change;
        std::string problem;
        EXPECT_FALSE(ParseHostedField(row.field, row.values, change, problem));
        EXPECT_EQ(row.problem, problem);
        EXPECT_EQ("", Describe(change)) << "nothing to write";
    }
    for (const char* field : {"display", "path", "Application", "application", "", "args2", "rotate_bytes"})
        EXPECT_FALSE(IsHostedField(field)) << field;
}

// The set words, their usage and config's lines all come from the one table
// of hosted values: each row's words, in the row's order.
TEST(HostedWords, UsageAndFieldListComeFromTheTable)
{
    EXPECT_EQ(
        "app, dir, args, stdout, stderr, rotate-bytes, exit, restart-delay, env, env-extra, stdin, priority, "
        "affinity, no-console, rotate, rotate-online, rotate-seconds, rotate-keep, rotate-keep-days, rotate-delay, "
        "rotate-at, stdout-copy-truncate, stderr-copy-truncate, timestamps, throttle, stop-skip, stop-console, "
        "stop-window, stop-threads, kill-tree",
        HostedFields());
    EXPECT_EQ("For a service run by Korvald's host: app PROGRAM, dir FOLDER, args [--] ARGUMENT... (the program's own "
              "words, each one\nargument), stdout FILE, stderr FILE, rotate-bytes BYTES, exit restart|ignore|exit, "
              "restart-delay MS, env NAME=VALUE...\n(the program's whole environment), env-extra NAME=VALUE... (added "
              "to it), stdin FILE, priority\nrealtime|high|above-normal|normal|below-normal|idle, affinity all|LIST "
              "(processors such as 0-1,3), no-console on|off,\nrotate on|off, rotate-online on|off, rotate-seconds "
              "SECONDS, rotate-keep FILES, rotate-keep-days DAYS, rotate-delay MS,\nrotate-at hourly|daily|never, "
              "stdout-copy-truncate on|off, stderr-copy-truncate on|off, timestamps on|off, throttle MS,\nstop-skip "
              "none|console,window,threads,terminate, stop-console MS, stop-window MS, stop-threads MS, kill-tree "
              "on|off. An\nempty text removes dir, args, stdout, stderr, env, env-extra or stdin, so that its default "
              "applies.",
              HostedFieldsUsage());
    for (const hosted::Value& value : hosted::Values()) {
        SCOPED_TRACE(value.name);
        if (value.word) {
            EXPECT_EQ(&value, hosted::FindWord(value.word));
        }
        EXPECT_EQ(&value, hosted::FindValue(value.name));
        // Every default is a text its own value takes, so that Settings starts from it.
        hosted::Settings settings;
        EXPECT_TRUE(hosted::SetText(value, value.defaultText, &settings));
        EXPECT_EQ(value.defaultText, hosted::TextOf(value, settings));
    }
}

TEST(HostedWords, ConfigShowsEachValueInSetsWords)
{
    hosted::Settings settings;
    const struct {
        const char* value;
        const char* shown;
    } defaults[] = {
        {hosted::kApplication, "(none)"}, {hosted::kAppStdout, "(none: discarded)"}, {hosted::kAppRotateBytes, "never"},
        {hosted::kAppExit, "restart"},    {hosted::kAppRestartDelay, "0 ms"},
    };
    for (const auto& row : defaults)
        EXPECT_EQ(row.shown, HostedShown(*hosted::FindValue(row.value), settings)) << row.value;
    settings.application = "C:\\web.exe";
    settings.rotateBytes = 4096;
    settings.exit = hosted::ExitAction::Ignore;
    settings.restartDelay = 250;
    const struct {
        const char* value;
        const char* shown;
        const char* json;
    } set[] = {
        {hosted::kApplication, "C:\\web.exe", "C:\\web.exe"},
        {hosted::kAppRotateBytes, "past 4096 bytes", "4096"},
        {hosted::kAppExit, "ignore", "ignore"},
        {hosted::kAppRestartDelay, "250 ms", "250"},
    };
    for (const auto& row : set) {
        EXPECT_EQ(row.shown, HostedShown(*hosted::FindValue(row.value), settings)) << row.value;
        EXPECT_EQ(row.json, HostedJsonText(*hosted::FindValue(row.value), settings)) << row.value;
    }
}

// Switches, priorities, processors, stop steps and sizes read in set's words,
// and in --json as booleans, numbers and arrays.
TEST(HostedWords, EachFormIsShownInItsWordsAndJsonType)
{
    hosted::Settings settings;
    const struct {
        const char* value;
        const char* shown;
        const char* json;
    } defaults[] = {
        {hosted::kAppRotateFiles, "off", "false"},
        {hosted::kAppKillProcessTree, "on", "true"},
        {hosted::kAppPriority, "normal", "\"normal\""},
        {hosted::kAppAffinity, "all", "\"all\""},
        {hosted::kAppStopMethodSkip, "none", "[]"},
        {hosted::kAppRotateBytes, "never", "0"},
        {hosted::kAppStopMethodConsole, "1500 ms", "1500"},
        {hosted::kKorvaldRotateKeep, "all", "0"},
        {hosted::kAppEnvironment, nullptr, "[]"},
        {hosted::kAppStdin, "(none)", "\"\""},
        {hosted::kKorvaldRotateAt, "never", "\"never\""},
        {hosted::kAppRotateDelay, "0 ms", "0"},
        {hosted::kAppStdoutCopyAndTruncate, "off", "false"},
    };
    for (const auto& row : defaults) {
        SCOPED_TRACE(row.value);
        const hosted::Value& value = *hosted::FindValue(row.value);
        if (row.shown) {
            EXPECT_EQ(row.shown, HostedShown(value, settings));
        }
        EXPECT_EQ(row.json, HostedJson(value, settings).dump());
    }
    settings.rotateFiles = 3; // any value but 0 is on
    settings.rotateAt = "hourly";
    settings.stderrCopyAndTruncate = 1;
    settings.killTree = 0;
    settings.priority = IDLE_PRIORITY_CLASS;
    settings.affinity = "0-1,3";
    settings.stopSkip = hosted::kSkipConsole | hosted::kSkipTerminate | 0x40;
    settings.rotateBytes = 5;
    settings.rotateBytesHigh = 1;
    settings.rotateKeep = 4;
    settings.rotateKeepDays = 30;
    settings.environment = {"A=1", "B=2"};
    const struct {
        const char* value;
        const char* shown;
        const char* json;
    } set[] = {
        {hosted::kAppRotateFiles, "on", "true"},
        {hosted::kAppKillProcessTree, "off", "false"},
        {hosted::kAppPriority, "idle", "\"idle\""},
        {hosted::kAppAffinity, "0-1,3", "\"0-1,3\""},
        {hosted::kAppStopMethodSkip, "console, terminate", "[\"console\",\"terminate\"]"},
        {hosted::kAppRotateBytes, "past 4294967301 bytes", "4294967301"},
        {hosted::kKorvaldRotateKeep, "4", "4"},
        {hosted::kKorvaldRotateKeepDays, "30 days", "30"},
        {hosted::kKorvaldRotateAt, "hourly", "\"hourly\""},
        {hosted::kAppStderrCopyAndTruncate, "on", "true"},
        {hosted::kAppEnvironment, nullptr, "[\"A=1\",\"B=2\"]"},
    };
    for (const auto& row : set) {
        SCOPED_TRACE(row.value);
        const hosted::Value& value = *hosted::FindValue(row.value);
        if (row.shown) {
            EXPECT_EQ(row.shown, HostedShown(value, settings));
        }
        EXPECT_EQ(row.json, HostedJson(value, settings).dump());
    }
    settings.priority = 0x10; // no class of ours: its number
    EXPECT_EQ("16", HostedJson(*hosted::FindValue(hosted::kAppPriority), settings).dump());
}

// A change's texts are checked whole against their values; a list is one entry a line.
TEST(HostedWords, TextFormsOfEachKind)
{
    hosted::Settings settings;
    const hosted::Value& environment = *hosted::FindValue(hosted::kAppEnvironmentExtra);
    ASSERT_TRUE(hosted::SetText(environment, "A=1\n\nB=2", &settings));
    EXPECT_EQ((std::vector<std::string>{"A=1", "B=2"}), settings.environmentExtra);
    EXPECT_EQ("A=1\nB=2", hosted::TextOf(environment, settings));
    const hosted::Value& throttle = *hosted::FindValue(hosted::kAppThrottle);
    EXPECT_FALSE(hosted::SetText(throttle, "4294967296", &settings));
    EXPECT_FALSE(hosted::SetText(throttle, " 5", &settings));
    EXPECT_EQ(1500u, settings.throttle) << "a refused text changes nothing";
    const hosted::Value& exit = *hosted::FindValue(hosted::kAppExit);
    EXPECT_TRUE(hosted::SetText(exit, "EXIT", &settings));
    EXPECT_EQ("Exit", hosted::TextOf(exit, settings));
    EXPECT_FALSE(hosted::SetText(exit, "stop", &settings));

    // A priority by its word or its class; a size whole, with its high DWORD.
    const hosted::Value& priority = *hosted::FindValue(hosted::kAppPriority);
    ASSERT_TRUE(hosted::SetText(priority, "High", &settings));
    EXPECT_EQ(static_cast<DWORD>(HIGH_PRIORITY_CLASS), settings.priority);
    EXPECT_EQ("high", hosted::TextOf(priority, settings));
    ASSERT_TRUE(hosted::SetText(priority, "16", &settings));
    EXPECT_EQ("16", hosted::TextOf(priority, settings));
    EXPECT_FALSE(hosted::SetText(priority, "fast", &settings));
    const hosted::Value& size = *hosted::FindValue(hosted::kAppRotateBytes);
    ASSERT_TRUE(hosted::SetText(size, "21474836480", &settings));
    EXPECT_EQ(0u, settings.rotateBytes);
    EXPECT_EQ(5u, settings.rotateBytesHigh);
    EXPECT_EQ("21474836480", hosted::TextOf(size, settings));
    EXPECT_FALSE(hosted::SetText(size, "18446744073709551616", &settings));
    EXPECT_EQ(5u, settings.rotateBytesHigh) << "a refused size changes neither half";
    const hosted::Value& affinity = *hosted::FindValue(hosted::kAppAffinity);
    ASSERT_TRUE(hosted::SetText(affinity, " 3 , 1-2", &settings));
    EXPECT_EQ("1-3", settings.affinity) << "kept at its shortest";
    EXPECT_FALSE(hosted::SetText(affinity, "0-64", &settings));
    EXPECT_EQ("1-3", settings.affinity);
    ASSERT_TRUE(hosted::SetText(affinity, "", &settings));
    EXPECT_EQ("", settings.affinity);
    const hosted::Value& environment2 = *hosted::FindValue(hosted::kAppEnvironment);
    EXPECT_FALSE(hosted::SetText(environment2, "A=1\nB", &settings));
    EXPECT_TRUE(settings.environment.empty());
}

} // namespace
