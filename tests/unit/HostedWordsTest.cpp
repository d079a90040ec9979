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
        {"rotate-bytes", {"1048576"}, "AppRotateBytes=1048576"},
        {"rotate-bytes", {"0"}, "AppRotateBytes=0"},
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
        {"rotate-bytes", {"-1"}, "rotate-bytes takes a whole number of bytes from 0 to 4294967295."},
        {"rotate-bytes", {"1MB"}, "rotate-bytes takes a whole number of bytes from 0 to 4294967295."},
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
    EXPECT_EQ("app, dir, args, stdout, stderr, rotate-bytes, exit, restart-delay", HostedFields());
    EXPECT_EQ("For a service run by Korvald's host: app PROGRAM, dir FOLDER, args [--] ARGUMENT... (the program's own "
              "words, each one\nargument), stdout FILE, stderr FILE, rotate-bytes BYTES, exit restart|ignore|exit, "
              "restart-delay MS. An empty text\nremoves dir, args, stdout or stderr, so that its default applies.",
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
}

} // namespace
