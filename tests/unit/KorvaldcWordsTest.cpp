// korvaldc's pure rules: option words to SCM values and back, state and
// accepted-control words, and the one-line form of the windows' messages.
#include <gtest/gtest.h>

#include "cli/OptionWords.h"
#include "services/settings/SettingWords.h"
#include "cli/Output.h"
#include "services/commands/ControlMessages.h"
#include "services/scm/DependencyList.h"
#include "services/commands/InstallMessages.h"

namespace
{
using namespace settings;

TEST(KorvaldcWords, ServiceTypesMapAsTheTypeBoxAndReadBack)
{
    const struct {
        const char* word;
        bool interactive;
        DWORD value;
    } rows[] = {
        {"own", false, 0x10}, {"shared", false, 0x20}, {"driver", false, 0x1},  {"filesystem", false, 0x2},
        {"own", true, 0x110}, {"shared", true, 0x120}, {"driver", true, 0x101}, {"filesystem", true, 0x102},
    };
    for (const auto& row : rows) {
        DWORD value = 0xDEAD;
        ASSERT_TRUE(ServiceTypeFromWord(row.word, row.interactive, value)) << row.word;
        EXPECT_EQ(row.value, value) << row.word << " " << row.interactive;
        EXPECT_EQ(row.word, ServiceTypeWord(value)) << "the interactive bit is not part of the word";
    }
    DWORD untouched = 7;
    EXPECT_FALSE(ServiceTypeFromWord("Own", false, untouched));
    EXPECT_FALSE(ServiceTypeFromWord("", false, untouched));
    EXPECT_EQ(7u, untouched);
    EXPECT_EQ("", ServiceTypeWord(0x30)) << "two types at once have no word";
    EXPECT_EQ("", ServiceTypeWord(0x4)) << "an adapter has no word";
}

TEST(KorvaldcWords, StartTypesIncludingTheDelayedOne)
{
    const struct {
        const char* word;
        DWORD value;
        bool delayed;
    } rows[] = {{"boot", 0, false},   {"system", 1, false}, {"auto", 2, false},
                {"delayed", 2, true}, {"demand", 3, false}, {"disabled", 4, false}};
    for (const auto& row : rows) {
        StartChoice choice;
        choice.delayed = !row.delayed;
        ASSERT_TRUE(StartFromWord(row.word, choice)) << row.word;
        EXPECT_EQ(row.value, choice.startType) << row.word;
        EXPECT_EQ(row.delayed, choice.delayed) << row.word;
        EXPECT_EQ(row.word, StartWord(row.value, row.delayed));
    }
    EXPECT_EQ("demand", StartWord(SERVICE_DEMAND_START, true)) << "delayed counts only with an automatic start";
    EXPECT_EQ("", StartWord(5, false));
    StartChoice choice;
    EXPECT_FALSE(StartFromWord("manual", choice));
    EXPECT_EQ(StartWords().size(), 6u);
    for (const std::string& word : StartWords())
        EXPECT_TRUE(StartFromWord(word, choice)) << word;
}

TEST(KorvaldcWords, ErrorControls)
{
    const struct {
        const char* word;
        DWORD value;
    } rows[] = {{"ignore", 0}, {"normal", 1}, {"severe", 2}, {"critical", 3}};
    for (const auto& row : rows) {
        DWORD value = 99;
        ASSERT_TRUE(ErrorControlFromWord(row.word, value));
        EXPECT_EQ(row.value, value);
        EXPECT_EQ(row.word, ErrorControlWord(row.value));
    }
    DWORD value = 99;
    EXPECT_FALSE(ErrorControlFromWord("fatal", value));
    EXPECT_EQ(99u, value);
    EXPECT_EQ("", ErrorControlWord(4));
    EXPECT_EQ((std::vector<std::string>{"ignore", "normal", "severe", "critical"}), ErrorControlWords());
}

TEST(KorvaldcWords, StatesAndAcceptedControls)
{
    const char* states[] = {"",        "stopped",          "start_pending", "stop_pending",
                            "running", "continue_pending", "pause_pending", "paused"};
    for (DWORD state = 0; state < 8; ++state)
        EXPECT_EQ(states[state], StateWord(state)) << state;
    EXPECT_EQ("", StateWord(8));

    using Words = std::vector<std::string>;
    EXPECT_EQ(Words{}, AcceptsWords(0));
    EXPECT_EQ((Words{"stop", "pause_continue", "shutdown"}), AcceptsWords(0x7));
    EXPECT_EQ(Words{"shutdown"}, AcceptsWords(SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PARAMCHANGE));
    EXPECT_EQ(Words{"pause_continue"}, AcceptsWords(SERVICE_ACCEPT_PAUSE_CONTINUE | 0x80000000u));
}

TEST(KorvaldcOutput, WindowMessagesBecomeOneLine)
{
    const struct {
        std::string text;
        const char* line;
    } rows[] = {
        {commands::CreationErrorText(ERROR_SERVICE_EXISTS),
         "Error while creating the service. Error type: Service already exists."},
        {commands::StartServiceErrorText(ERROR_SERVICE_DEPENDENCY_FAIL).str(),
         "Error while controlling the service. Error type: The service depends on another service that has failed "
         "to start."},
        {"a\r\n\r\nb", "a b"},
        {"\r\ttrimmed\t\r", "trimmed"},
        {"keeps  two blanks", "keeps  two blanks"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.line, FlattenMessage(row.text)) << row.text;
}

TEST(KorvaldcOutput, AnsiTextBecomesUtf8)
{
    EXPECT_EQ("plain", AnsiToUtf8("plain"));
    EXPECT_EQ("", AnsiToUtf8(""));
    // e acute in the Western code page, which a Wine prefix of an English locale uses.
    if (::GetACP() == 1252) {
        EXPECT_EQ("caf\xC3\xA9", AnsiToUtf8("caf\xE9"));
    }
}

TEST(DependencyListProblem, DuplicatesWithoutRegardToCaseAndTheSizeLimit)
{
    using Entries = std::vector<CString>;
    EXPECT_EQ("", scm::DependencyListProblem(Entries{}).str());
    EXPECT_EQ("", scm::DependencyListProblem(Entries{"TcpIp", "Tcp", "+TcpIp"}).str()) << "a group is not the service";
    EXPECT_EQ("tcpip is already present in dependency list",
              scm::DependencyListProblem(Entries{"TcpIp", "Tcp", "tcpip"}).str());
    EXPECT_EQ("+g is already present in dependency list", scm::DependencyListProblem(Entries{"+G", "+g"}).str());
    // 9999 bytes of names with their NULs and the closing NUL fit exactly.
    Entries fits = {CString(std::string(9998, 'a'))};
    EXPECT_EQ("", scm::DependencyListProblem(fits).str());
    Entries over = {CString(std::string(9999, 'a'))};
    EXPECT_EQ(scm::kDependencyListTooLong, scm::DependencyListProblem(over).str());
}

} // namespace
