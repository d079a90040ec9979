#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/scm/CommandLine.h"

namespace
{

// The files that exist, as far as these cases are concerned.
bool FakeExists(const char* path)
{
    const std::string p = path;
    return p == "C:\\Program Files\\Acme\\svc.exe" || p == "C:\\Tools\\run.exe" || p == "C:\\Tools\\x y" ||
           p == "C:\\Tools\\x.exe";
}

// Asked only by the rules that look at files.
bool NeverAsked(const char*)
{
    ADD_FAILURE() << "the file test was asked";
    return false;
}

struct Rules {
    const char* name;
    const scm::CommandLineRules* rules;
    bool (*exists)(const char*);
};
const Rules kScm{"scm", &scm::kScmCommandLine, FakeExists};
const Rules kInstall{"install", &scm::kInstallCommandLine, FakeExists};
const Rules kRecovery{"recovery", &scm::kRecoveryCommandLine, NeverAsked};

struct Case {
    const Rules& rules;
    const char* command;
    const char* executable;
    const char* file;
    const char* rest;
    bool quoted;
    std::vector<std::string> triedFirst;
};

// One line read by each set of rules: where the program ends, what the rest
// keeps, and what the service manager would try first.
TEST(CommandLineTest, EachReaderFindsTheProgramByItsOwnRules)
{
    const Case cases[] = {
        // Quoted: every reader ends the program at the closing quote.
        {kScm,
         "\"C:\\Program Files\\Acme\\svc.exe\"  -k",
         "C:\\Program Files\\Acme\\svc.exe",
         "C:\\Program Files\\Acme\\svc.exe",
         "  -k",
         true,
         {}},
        {kInstall,
         "\"C:\\Program Files\\Acme\\svc.exe\"  -k",
         "C:\\Program Files\\Acme\\svc.exe",
         "C:\\Program Files\\Acme\\svc.exe",
         "-k",
         true,
         {}},
        {kRecovery,
         "\"C:\\Program Files\\Acme\\svc.exe\"  -k",
         "C:\\Program Files\\Acme\\svc.exe",
         "C:\\Program Files\\Acme\\svc.exe",
         "-k",
         true,
         {}},
        // No closing quote: the rest of the line is the program.
        {kScm, "\"C:\\no close -x", "C:\\no close -x", "C:\\no close -x.exe", "", true, {}},
        {kRecovery, "\"C:\\no close -x", "C:\\no close -x", "C:\\no close -x.exe", "", true, {}},
        // Unquoted with blanks, naming a file as a whole.
        {kScm,
         "C:\\Program Files\\Acme\\svc.exe",
         "C:\\Program Files\\Acme\\svc.exe",
         "C:\\Program Files\\Acme\\svc.exe",
         "",
         false,
         {"C:\\Program.exe"}},
        {kInstall,
         "C:\\Program Files\\Acme\\svc.exe",
         "C:\\Program Files\\Acme\\svc.exe",
         "C:\\Program Files\\Acme\\svc.exe",
         "",
         false,
         {}},
        {kRecovery,
         "C:\\Program Files\\Acme\\svc.exe",
         "C:\\Program",
         "C:\\Program.exe",
         "Files\\Acme\\svc.exe",
         false,
         {}},
        // Unquoted with arguments.
        {kScm, "C:\\Tools\\run.exe  -a b", "C:\\Tools\\run.exe", "C:\\Tools\\run.exe", "  -a b", false, {}},
        {kInstall, "C:\\Tools\\run.exe  -a b", "C:\\Tools\\run.exe", "C:\\Tools\\run.exe", "-a b", false, {}},
        {kRecovery, "C:\\Tools\\run.exe  -a b", "C:\\Tools\\run.exe", "C:\\Tools\\run.exe", "-a b", false, {}},
        // A name without ".exe" that exists with its blank: Windows finds x.exe
        // first, and so does install.
        {kScm, "C:\\Tools\\x y", "C:\\Tools\\x", "C:\\Tools\\x.exe", " y", false, {}},
        {kInstall, "C:\\Tools\\x y", "C:\\Tools\\x", "C:\\Tools\\x.exe", "y", false, {}},
        // Leading blanks and tabs: only the service manager's reading passes over them.
        {kScm, " \tC:\\Tools\\run.exe\t-a", "C:\\Tools\\run.exe", "C:\\Tools\\run.exe", "\t-a", false, {}},
        {kInstall, " C:\\Tools\\run.exe", "", "", "C:\\Tools\\run.exe", false, {}},
        {kRecovery, "C:\\Tools\\run.exe\t-a", "C:\\Tools\\run.exe\t-a", "C:\\Tools\\run.exe\t-a", "", false, {}},
        // Nothing at all.
        {kScm, "", "", "", "", false, {}},
        {kInstall, "", "", "", "", false, {}},
        {kRecovery, "", "", "", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rules.name) + ": " + c.command);
        const scm::CommandLine line = scm::ParseCommandLine(c.command, *c.rules.rules, c.rules.exists);
        EXPECT_EQ(c.executable, line.executable);
        EXPECT_EQ(c.file, line.file);
        EXPECT_EQ(c.rest, line.rest);
        EXPECT_EQ(c.quoted, line.quoted);
        EXPECT_EQ(c.triedFirst, line.triedFirst);
    }
}

TEST(CommandLineTest, JoinQuotesAProgramWithABlankOnce)
{
    const struct {
        const char* program;
        const char* arguments;
        const char* command;
    } cases[] = {
        {"", "", ""},
        {"", "-x", "-x"},
        {"C:\\a.exe", "", "C:\\a.exe"},
        {"C:\\a.exe", "-x y", "C:\\a.exe -x y"},
        {"C:\\A B\\a.exe", "-x", "\"C:\\A B\\a.exe\" -x"},
        {"\"C:\\A B\\a.exe\"", "-x", "\"C:\\A B\\a.exe\" -x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command, scm::JoinCommandLine(c.program, c.arguments)) << c.program << "|" << c.arguments;
        // What the recovery reader takes apart again.
        if (c.program[0] != '"') {
            const scm::CommandLine line = scm::ParseCommandLine(c.command, scm::kRecoveryCommandLine, NeverAsked);
            if (c.program[0] != '\0') {
                EXPECT_EQ(c.program, line.executable) << c.command;
                EXPECT_EQ(c.arguments, line.rest) << c.command;
            }
        }
    }
}

TEST(CommandLineTest, QuotingKeepsTheRestAsItWas)
{
    const scm::CommandLine line =
        scm::ParseCommandLine("C:\\Program Files\\Acme\\svc.exe -k \"a b\"", scm::kScmCommandLine, FakeExists);
    EXPECT_EQ("\"C:\\Program Files\\Acme\\svc.exe\" -k \"a b\"", scm::QuotedCommandLine(line));
}

// The files that exist for the quoting cases: a wrapper named without ".exe"
// in front of the program it wraps, a program found as written without an
// extension, and a planted file where Windows looks before a program.
bool QuotingExists(const char* path)
{
    const std::string p = path;
    return p == "C:\\Program Files\\Acme\\svc.exe" || p == "C:\\Program Files\\Wrapper\\wrapper.exe" ||
           p == "C:\\svc\\wrapped.exe" || p == "C:\\Tools\\run.exe" || p == "C:\\Old Tools\\script" ||
           p == "C:\\Data.exe" || p == "C:\\Data Files\\agent.exe";
}

TEST(CommandLineTest, QuotingTakesTheFirstCandidateThatExists)
{
    const struct {
        const char* what;
        const char* command;
        bool found;
        const char* program;
        const char* quoted;
    } cases[] = {
        {"whole path", "C:\\Program Files\\Acme\\svc.exe", true, "C:\\Program Files\\Acme\\svc.exe",
         "\"C:\\Program Files\\Acme\\svc.exe\""},
        {"arguments kept outside, blanks and quotes as they were", "C:\\Program Files\\Acme\\svc.exe  -k \"a b\"", true,
         "C:\\Program Files\\Acme\\svc.exe", "\"C:\\Program Files\\Acme\\svc.exe\"  -k \"a b\""},
        {"tab before the arguments", "C:\\Program Files\\Acme\\svc.exe\t-k", true, "C:\\Program Files\\Acme\\svc.exe",
         "\"C:\\Program Files\\Acme\\svc.exe\"\t-k"},
        {"a wrapper without .exe before the .exe it runs",
         "C:\\Program Files\\Wrapper\\wrapper -c C:\\svc\\wrapped.exe", true, "C:\\Program Files\\Wrapper\\wrapper",
         "\"C:\\Program Files\\Wrapper\\wrapper\" -c C:\\svc\\wrapped.exe"},
        {"found as written, no extension", "C:\\Old Tools\\script run", true, "C:\\Old Tools\\script",
         "\"C:\\Old Tools\\script\" run"},
        {"a file where Windows looks first, without a blank", "C:\\Data Files\\agent.exe -x", true, "C:\\Data",
         "C:\\Data Files\\agent.exe -x"},
        {"no blank", "C:\\Tools\\run.exe -a b", true, "C:\\Tools\\run.exe", "C:\\Tools\\run.exe -a b"},
        {"already quoted", "\"C:\\Program Files\\Acme\\svc.exe\" -k", true, "C:\\Program Files\\Acme\\svc.exe",
         "\"C:\\Program Files\\Acme\\svc.exe\" -k"},
        {"quoted, missing", "\"C:\\Program Files\\None\\svc.exe\" -k", false, "",
         "\"C:\\Program Files\\None\\svc.exe\" -k"},
        {"nothing exists", "C:\\Program Files\\None\\svc.exe -k", false, "", "C:\\Program Files\\None\\svc.exe -k"},
        {"leading blank", " C:\\Tools\\run.exe", false, "", " C:\\Tools\\run.exe"},
        {"empty", "", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const scm::ProgramQuoting quoting = scm::QuoteProgram(c.command, QuotingExists);
        EXPECT_EQ(c.found, quoting.found);
        EXPECT_EQ(c.program, quoting.program);
        if (c.found) {
            EXPECT_TRUE(QuotingExists(quoting.file.c_str())) << quoting.file;
        }
        EXPECT_EQ(c.quoted, quoting.command);
        // Install reads the same program out of the line.
        if (c.found) {
            EXPECT_EQ(c.program, scm::ParseCommandLine(c.command, scm::kInstallCommandLine, QuotingExists).executable);
        }
        // Quoted once, the line stays as it is.
        EXPECT_EQ(quoting.command, scm::QuoteProgram(quoting.command, QuotingExists).command);
    }
}

} // namespace
