#include <gtest/gtest.h>

#include "about/LinkCommandLine.h"

namespace
{

struct CommandCase {
    const char* name;
    const char* openCommand;
    const char* target;
    const char* expected;
};

const CommandCase kCommandCases[] = {
    {"quoted placeholder", "\"C:\\Browser\\browse.exe\" \"%1\"", "http://www.example.org/",
     "\"C:\\Browser\\browse.exe\"  http://www.example.org/"},
    {"bare placeholder", "C:\\browse.exe -url %1 -nosplash", "page.htm", "C:\\browse.exe -url  page.htm"},
    {"bare before quoted is kept", "browse.exe %1 -x \"%1\" -y", "mailto:a@example.org",
     "browse.exe %1 -x  mailto:a@example.org"},
    {"no placeholder", "browse.exe -new", "page.htm", "browse.exe -new page.htm"},
    {"browser example, two blanks", "browser.exe -new \"%1\" -top", "page.htm", "browser.exe -new  page.htm"},
    {"placeholder first", "%1", "page.htm", " page.htm"},
    {"empty command", "", "page.htm", " page.htm"},
    {"unbalanced quote is bare", "browse.exe \"%1", "page.htm", "browse.exe \" page.htm"},
};

TEST(LinkCommandLine, CutsAtPlaceholderAndAppendsBlankAndTarget)
{
    for (const CommandCase& c : kCommandCases) {
        std::string line = "untouched";
        EXPECT_TRUE(BuildLinkCommandLine(c.openCommand, c.target, line)) << c.name;
        EXPECT_EQ(c.expected, line) << c.name;
    }
}

TEST(LinkCommandLine, LongestLineThatFitsIs519Characters)
{
    const std::string command(259, 'c');
    const std::string target(519 - 259 - 1, 't');
    std::string line;
    ASSERT_TRUE(BuildLinkCommandLine(command, target, line));
    EXPECT_EQ(519u, line.size());
    EXPECT_EQ(command + " " + target, line);
}

TEST(LinkCommandLine, TooLongLineFailsAndLeavesResultAlone)
{
    const std::string command(259, 'c');
    const std::string target(519 - 259, 't'); // one over
    std::string line = "untouched";
    EXPECT_FALSE(BuildLinkCommandLine(command, target, line));
    EXPECT_EQ("untouched", line);

    // What counts is the kept part, not the registered command.
    const std::string longTail = "browse.exe \"%1\"" + std::string(600, 'x');
    ASSERT_TRUE(BuildLinkCommandLine(longTail, "page.htm", line));
    EXPECT_EQ("browse.exe  page.htm", line);

    EXPECT_FALSE(BuildLinkCommandLine("browse.exe", std::string(2000, 't'), line));
}

} // namespace
