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

TEST(BatchCommandLineTest, QuotesAStartParameterWhenCmdWouldSplitOrActOnIt)
{
    const std::pair<const char*, const char*> rows[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"a&b", "\"a&b\""},
        {"x|y", "\"x|y\""},
        {"(1)", "\"(1)\""},
        {"a=b", "\"a=b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"C:\\dir\\", "C:\\dir\\"},
        {"^caret", "\"^caret\""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, host::QuoteBatchArgument(row.first)) << row.first;
}

TEST(BatchCommandLineTest, TheLineKeepsItsOwnQuotesInsideTheOuterPair)
{
    const host::BatchRun run = {"C:\\a (x86) & b\\run.cmd", "\"first arg\" second"};
    EXPECT_EQ("\"C:\\windows\\system32\\cmd.exe\" /d /s /c \"\"C:\\a (x86) & b\\run.cmd\" \"first arg\" second "
              "\"start param\" x\"",
              host::BuildBatchCommandLine("C:\\windows\\system32\\cmd.exe", run, {"start param", "x"}));
    EXPECT_EQ("\"cmd.exe\" /d /s /c \"\"C:\\run.cmd\"\"",
              host::BuildBatchCommandLine("cmd.exe", {"C:\\run.cmd", ""}, {}));
    EXPECT_TRUE(host::IsBatchFile("C:\\x\\Y.Cmd"));
    EXPECT_FALSE(host::IsBatchFile("C:\\x.cmd\\y.exe"));
    EXPECT_FALSE(host::IsBatchFile("cmd"));
}

} // namespace
