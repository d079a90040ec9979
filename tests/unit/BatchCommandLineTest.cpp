// A batch file's command line: which services run one, and the line that
// hands its path, its arguments and the start parameters to cmd.exe intact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/BatchCommandLine.h"

namespace
{

struct FindRow {
    const char* application;
    const char* parameters;
    bool found;
    const char* file;
    const char* arguments;
};

TEST(BatchCommandLineTest, FindsTheBatchFileInEitherWayAServiceNamesIt)
{
    const FindRow rows[] = {
        // The batch file as the Application, as the other wrapper keeps it.
        {"C:\\a (x86) & b\\run.cmd", "\"first arg\" second", true, "C:\\a (x86) & b\\run.cmd", "\"first arg\" second"},
        {"C:\\svc\\RUN.BAT", "  -x", true, "C:\\svc\\RUN.BAT", "-x"},
        // The interpreter with /c and the file, as a hosted install writes it.
        {"C:\\windows\\system32\\cmd.exe", "/c \"C:\\a (x86)\\run.cmd\" \"one\" two", true, "C:\\a (x86)\\run.cmd",
         "\"one\" two"},
        {"%ComSpec%", "/C C:\\svc\\run.bat", true, "C:\\svc\\run.bat", ""},
        {"cmd", "/d /q /C \"C:\\svc\\run.cmd\"", true, "C:\\svc\\run.cmd", ""},
        {"C:\\windows\\system32\\CMD.EXE", "/s  /c   \"C:\\x\\r.cmd\"   a", true, "C:\\x\\r.cmd", "a"},
        // Everything else runs as written.
        {"C:\\windows\\system32\\cmd.exe", "/c \"\"C:\\x\\r.cmd\" a\"", false, "", ""},
        {"C:\\windows\\system32\\cmd.exe", "/c dir", false, "", ""},
        {"C:\\windows\\system32\\cmd.exe", "/k \"C:\\x\\r.cmd\"", false, "", ""},
        {"C:\\windows\\system32\\cmd.exe", "/c \"C:\\x\\r.cmd\"more", false, "", ""},
        {"C:\\windows\\system32\\cmd.exe", "/cx C:\\x\\r.cmd", false, "", ""},
        {"C:\\windows\\system32\\cmd.exe", "", false, "", ""},
        {"C:\\tools\\mycmd.exe", "/c C:\\x\\r.cmd", false, "", ""},
        {"C:\\svc\\run.exe", "x.cmd", false, "", ""},
        {"C:\\svc\\cmd.bat.exe", "", false, "", ""},
    };
    for (const FindRow& row : rows) {
        SCOPED_TRACE(std::string(row.application) + " " + row.parameters);
        host::BatchRun run;
        ASSERT_EQ(row.found, host::FindBatchRun(row.application, row.parameters, &run));
        if (row.found) {
            EXPECT_EQ(row.file, run.file);
            EXPECT_EQ(row.arguments, run.arguments);
        }
    }
}

// cmd's rule, not the C runtime's: in quotes unless every character is one
// cmd neither splits at nor acts on, a quote inside doubled; a backslash is
// nothing to cmd.
TEST(BatchCommandLineTest, AnArgumentIsQuotedByCmdsOwnRule)
{
    const std::pair<const char*, const char*> rows[] = {
        {"plain", "plain"},
        {"-x", "-x"},
        {"C:\\dir\\", "C:\\dir\\"},
        {"a/b:c?d@e#f$g*h+i.j_k", "a/b:c?d@e#f$g*h+i.j_k"},
        {"caf\xc3\xa9", "caf\xc3\xa9"}, // beyond ASCII
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"a&b", "\"a&b\""},
        {"x|y", "\"x|y\""},
        {"<in", "\"<in\""},
        {"out>", "\"out>\""},
        {"c^d", "\"c^d\""},
        {"(1)", "\"(1)\""},
        {"a=b", "\"a=b\""},
        {"a,b;c", "\"a,b;c\""},
        {"50%", "\"50%\""},
        {"!OS!", "\"!OS!\""},
        {"it's", "\"it's\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"x\"&calc&\"", "\"x\"\"&calc&\"\"\""},
        {"C:\\a b\\", "\"C:\\a b\\\""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, host::QuoteBatchArgument(row.first)) << row.first;
    EXPECT_EQ("plain \"a&b\" \"\" \"c^d\"", host::JoinBatchArguments({"plain", "a&b", "", "c^d"}));
    EXPECT_EQ("", host::JoinBatchArguments({}));
    EXPECT_TRUE(host::HoldsLineBreak("a\nb"));
    EXPECT_TRUE(host::HoldsLineBreak("a\r"));
    EXPECT_FALSE(host::HoldsLineBreak("a&b"));
}

TEST(BatchCommandLineTest, TheLineKeepsItsOwnQuotesInsideTheOuterPair)
{
    const host::BatchRun run = {"C:\\a (x86) & b\\run.cmd", "\"first arg\" second"};
    EXPECT_EQ("\"C:\\windows\\system32\\cmd.exe\" /d /e:on /v:off /s /c \"\"C:\\a (x86) & b\\run.cmd\" \"first arg\" "
              "second \"start param\" x \"a&b\"\"",
              host::BuildBatchCommandLine("C:\\windows\\system32\\cmd.exe", run, {"start param", "x", "a&b"}));
    EXPECT_EQ("\"cmd.exe\" /d /e:on /v:off /s /c \"\"C:\\run.cmd\"\"",
              host::BuildBatchCommandLine("cmd.exe", {"C:\\run.cmd", ""}, {}));
    EXPECT_TRUE(host::IsBatchFile("C:\\x\\Y.Cmd"));
    EXPECT_FALSE(host::IsBatchFile("C:\\x.cmd\\y.exe"));
    EXPECT_FALSE(host::IsBatchFile("cmd"));
}

// A "%" left in the line (AppParameters' variables are expanded before) would
// let cmd take the text up to the next "%" for a variable, or a part of one
// (%PATH:~5,1%), whose value could bring a quote and end the quoting: each
// becomes "%%cd:~,%", which cmd reads as "%" and an empty part of %cd%.
TEST(BatchCommandLineTest, NoPercentSignIsLeftForCmdToExpand)
{
    const host::BatchRun run = {"C:\\100%\\run.cmd", "\"50%\" \"%PATH:~5,1%&calc\""};
    EXPECT_EQ("\"cmd.exe\" /d /e:on /v:off /s /c \"\"C:\\100%%cd:~,%\\run.cmd\" \"50%%cd:~,%\" "
              "\"%%cd:~,%PATH:~5,1%%cd:~,%&calc\" \"%%cd:~,%OS%%cd:~,%\"\"",
              host::BuildBatchCommandLine("cmd.exe", run, {"%OS%"}));
}

} // namespace
