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
    const CommandLineRules* rules;
    bool (*exists)(const char*);
};
const Rules kScm{"scm", &kScmCommandLine, FakeExists};
const Rules kInstall{"install", &kInstallCommandLine, FakeExists};
const Rules kRecovery{"recovery", &kRecoveryCommandLine, NeverAsked};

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
        // A name without ".exe" that exists with its blank.
        {kScm, "C:\\Tools\\x y", "C:\\Tools\\x", "C:\\Tools\\x.exe", " y", false, {}},
        {kInstall, "C:\\Tools\\x y", "C:\\Tools\\x y", "C:\\Tools\\x y.exe", "", false, {}},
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
        const CommandLine line = ParseCommandLine(c.command, *c.rules.rules, c.rules.exists);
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
        EXPECT_EQ(c.command, JoinCommandLine(c.program, c.arguments)) << c.program << "|" << c.arguments;
        // What the recovery reader takes apart again.
        if (c.program[0] != '"') {
            const CommandLine line = ParseCommandLine(c.command, kRecoveryCommandLine, NeverAsked);
            if (c.program[0] != '\0') {
                EXPECT_EQ(c.program, line.executable) << c.command;
                EXPECT_EQ(c.arguments, line.rest) << c.command;
            }
        }
    }
}

TEST(CommandLineTest, QuotingKeepsTheRestAsItWas)
{
    const CommandLine line =
        ParseCommandLine("C:\\Program Files\\Acme\\svc.exe -k \"a b\"", kScmCommandLine, FakeExists);
    EXPECT_EQ("\"C:\\Program Files\\Acme\\svc.exe\" -k \"a b\"", QuotedCommandLine(line));
}

} // namespace
