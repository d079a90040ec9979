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

} // namespace
