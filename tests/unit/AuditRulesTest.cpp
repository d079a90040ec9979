#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "services/audit/AuditRules.h"
#include "services/scm/CommandLine.h"

namespace
{

using namespace audit;

// The files that exist, as far as these cases are concerned.
bool FakeExists(const char* path)
{
    const std::string p = path;
    return p == "C:\\Program Files\\Acme App\\svc.exe" || p == "C:\\Tools\\run.exe" || p == "C:\\Tools\\a b.exe";
}

// A planted C:\Program.exe beside the real program.
bool PlantedExists(const char* path)
{
    return FakeExists(path) || std::string(path) == "C:\\Program.exe";
}

struct LineCase {
    const char* what;
    const char* command;
    const char* executable;
    const char* rest;
    bool quoted;
    bool found;
    std::vector<std::string> triedFirst;
};

TEST(AuditRulesTest, ReadsTheCommandLineAsTheServiceManagerDoes)
{
    const LineCase cases[] = {
        {"unquoted with blanks",
         "C:\\Program Files\\Acme App\\svc.exe",
         "C:\\Program Files\\Acme App\\svc.exe",
         "",
         false,
         true,
         {"C:\\Program.exe", "C:\\Program Files\\Acme.exe"}},
        {"arguments too",
         "C:\\Program Files\\Acme App\\svc.exe -k run",
         "C:\\Program Files\\Acme App\\svc.exe",
         " -k run",
         false,
         true,
         {"C:\\Program.exe", "C:\\Program Files\\Acme.exe"}},
        {"quoted",
         "\"C:\\Program Files\\Acme App\\svc.exe\" -k",
         "C:\\Program Files\\Acme App\\svc.exe",
         " -k",
         true,
         true,
         {}},
        {"quoted, no closing quote", "\"C:\\Program Files\\x.exe", "C:\\Program Files\\x.exe", "", true, false, {}},
        {"no blank", "C:\\Tools\\run.exe", "C:\\Tools\\run.exe", "", false, true, {}},
        {"no blank in the program, arguments",
         "C:\\Tools\\run.exe -a b",
         "C:\\Tools\\run.exe",
         " -a b",
         false,
         true,
         {}},
        {"extension added", "C:\\Tools\\run -a", "C:\\Tools\\run", " -a", false, true, {}},
        {"missing, ends at .exe",
         "C:\\Program Files\\Gone App\\svc.exe -x",
         "C:\\Program Files\\Gone App\\svc.exe",
         " -x",
         false,
         false,
         {"C:\\Program.exe", "C:\\Program Files\\Gone.exe"}},
        {"missing, no .exe",
         "C:\\Program Files\\Gone App\\svc",
         "C:\\Program Files\\Gone App\\svc",
         "",
         false,
         false,
         {"C:\\Program.exe", "C:\\Program Files\\Gone.exe"}},
        {"a blank in the last name only",
         "C:\\Tools\\a b.exe",
         "C:\\Tools\\a b.exe",
         "",
         false,
         true,
         {"C:\\Tools\\a.exe"}},
        {"dotted folder", "C:\\My.Dir\\x y.exe", "C:\\My.Dir\\x y.exe", "", false, false, {"C:\\My.Dir\\x.exe"}},
        {"leading blanks and doubled blanks",
         "  C:\\Program Files\\Acme App\\svc.exe  -k",
         "C:\\Program Files\\Acme App\\svc.exe",
         "  -k",
         false,
         true,
         {"C:\\Program.exe", "C:\\Program Files\\Acme.exe"}},
        {"empty", "", "", "", false, false, {}},
    };
    for (const LineCase& c : cases) {
        const scm::CommandLine line = scm::ParseCommandLine(c.command, scm::kScmCommandLine, FakeExists);
        EXPECT_EQ(c.executable, line.executable) << c.what;
        EXPECT_EQ(c.rest, line.rest) << c.what;
        EXPECT_EQ(c.quoted, line.quoted) << c.what;
        EXPECT_EQ(c.found, line.found) << c.what;
        EXPECT_EQ(c.triedFirst, line.triedFirst) << c.what;
    }
}

TEST(AuditRulesTest, APlantedShorterPrefixDoesNotHideTheMeantProgram)
{
    const scm::CommandLine line =
        scm::ParseCommandLine("C:\\Program Files\\Acme App\\svc.exe -k", scm::kScmCommandLine, PlantedExists);
    EXPECT_EQ("C:\\Program Files\\Acme App\\svc.exe", line.executable);
    EXPECT_EQ((std::vector<std::string>{"C:\\Program.exe", "C:\\Program Files\\Acme.exe"}), line.triedFirst);
}

TEST(AuditRulesTest, QuotingKeepsTheArgumentsOutsideTheQuotes)
{
    const struct {
        const char* command;
        const char* quoted;
    } cases[] = {
        {"C:\\Program Files\\Acme App\\svc.exe", "\"C:\\Program Files\\Acme App\\svc.exe\""},
        {"C:\\Program Files\\Acme App\\svc.exe -k run", "\"C:\\Program Files\\Acme App\\svc.exe\" -k run"},
        {"C:\\Program Files\\Gone App\\svc.exe  --x=\"a b\"", "\"C:\\Program Files\\Gone App\\svc.exe\"  --x=\"a b\""},
    };
    for (const auto& c : cases) {
        const std::string quoted =
            scm::QuotedCommandLine(scm::ParseCommandLine(c.command, scm::kScmCommandLine, FakeExists));
        EXPECT_EQ(c.quoted, quoted) << c.command;
        // Quoted once, the line reads the same and tries nothing first.
        const scm::CommandLine again = scm::ParseCommandLine(quoted, scm::kScmCommandLine, FakeExists);
        EXPECT_TRUE(again.quoted && again.triedFirst.empty()) << c.command;
    }
}

TEST(AuditRulesTest, PathsOfDriversAndFolders)
{
    const char* root = "C:\\windows";
    EXPECT_EQ("C:\\windows\\system32\\drivers\\x.sys", DriverFilePath("\\SystemRoot\\system32\\drivers\\x.sys", root));
    EXPECT_EQ("C:\\windows\\System32\\drivers\\x.sys", DriverFilePath("System32\\drivers\\x.sys", root));
    EXPECT_EQ("C:\\drv\\x.sys", DriverFilePath("\\??\\C:\\drv\\x.sys", root));
    EXPECT_EQ("C:\\drv\\x.sys", DriverFilePath("C:\\drv\\x.sys", root));
    EXPECT_EQ("", DriverFilePath("", root));
    // A driver with no ImagePath is read where the loader reads it, from the
    // Windows folder, never from the current one. (Wine's service manager
    // refuses to make a driver without a path, error 87, so only this rule
    // shows it.)
    const struct {
        const char* imagePath;
        const char* file;
    } drivers[] = {
        {"", "C:\\windows\\System32\\drivers\\kvdrv.sys"},
        {"System32\\drivers\\other.sys", "C:\\windows\\System32\\drivers\\other.sys"},
        {"\\SystemRoot\\System32\\drivers\\kvdrv.sys", "C:\\windows\\System32\\drivers\\kvdrv.sys"},
        {"\\??\\D:\\drv\\kvdrv.sys", "D:\\drv\\kvdrv.sys"},
    };
    for (const auto& driver : drivers)
        EXPECT_EQ(driver.file, DriverFileOf(driver.imagePath, "kvdrv", root)) << driver.imagePath;

    EXPECT_EQ("C:\\Program Files\\Acme", FolderOf("C:\\Program Files\\Acme\\svc.exe"));
    EXPECT_EQ("C:\\", FolderOf("C:\\Program.exe"));
    EXPECT_EQ("", FolderOf("svc.exe"));
}

TEST(AuditRulesTest, AccountsAndHostedServices)
{
    EXPECT_TRUE(RunsAsSystem(SERVICE_WIN32_OWN_PROCESS, ""));
    EXPECT_TRUE(RunsAsSystem(SERVICE_WIN32_OWN_PROCESS, "LocalSystem"));
    EXPECT_TRUE(RunsAsSystem(SERVICE_WIN32_SHARE_PROCESS, "NT AUTHORITY\\SYSTEM"));
    EXPECT_FALSE(RunsAsSystem(SERVICE_WIN32_OWN_PROCESS, "NT AUTHORITY\\LocalService"));
    EXPECT_FALSE(RunsAsSystem(SERVICE_WIN32_OWN_PROCESS, ".\\backup"));
    EXPECT_TRUE(RunsAsSystem(SERVICE_KERNEL_DRIVER, "")) << "a driver runs in the kernel";

    EXPECT_TRUE(scm::IsHostedCommandLine(
        scm::ParseCommandLine("\"C:\\Korvald\\korvaldc.exe\" host MySvc", scm::kScmCommandLine, FakeExists)));
    EXPECT_TRUE(scm::IsHostedCommandLine(
        scm::ParseCommandLine("C:\\Korvald\\KORVALDC.EXE  HOST", scm::kScmCommandLine, FakeExists)));
    EXPECT_FALSE(scm::IsHostedCommandLine(
        scm::ParseCommandLine("C:\\Korvald\\korvaldc.exe audit", scm::kScmCommandLine, FakeExists)));
    EXPECT_FALSE(scm::IsHostedCommandLine(
        scm::ParseCommandLine("C:\\Korvald\\other.exe host", scm::kScmCommandLine, FakeExists)));
}

struct AccessCase {
    const char* what;
    const char* sddl;
    bool fileWritable;
    const char* who; // as joined for the advice
};

Access Check(const char* sddl, ACCESS_MASK rights)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        << sddl << " error " << ::GetLastError();
    const Access access = CheckNonAdminAccess(descriptor, rights);
    ::LocalFree(descriptor);
    return access;
}

TEST(AuditRulesTest, AccessCheckOverDescriptors)
{
    const AccessCase cases[] = {
        {"administrators only, users read", "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;BU)", false, ""},
        {"Users write", "D:(A;;FW;;;BU)", true, "Users"},
        {"generic write for Everyone", "D:(A;;GW;;;WD)", true, "Everyone"},
        {"generic all for Authenticated Users", "D:(A;;GA;;;AU)", true, "Authenticated Users"},
        {"append only, Interactive", "D:(A;;0x4;;;IU)", true, "Interactive"},
        {"delete", "D:(A;;SD;;;BU)", true, "Users"},
        {"change the DACL", "D:(A;;WD;;;BU)", true, "Users"},
        {"take ownership", "D:(A;;WO;;;BU)", true, "Users"},
        {"attributes only", "D:(A;;0x100;;;BU)", false, ""},
        {"deny first wins", "D:(D;;FA;;;WD)(A;;FA;;;BU)", false, ""},
        {"deny of write data leaves delete", "D:(D;;FW;;;WD)(A;;FA;;;BU)", true, "Users"},
        {"allow before deny is granted", "D:(A;;FA;;;BU)(D;;FA;;;WD)", true, "Users"},
        {"own deny beats inherited allow", "D:(D;;FA;;;BU)(A;ID;FA;;;BU)", false, ""},
        {"inherited allow", "D:(A;ID;FW;;;BU)", true, "Users"},
        {"inherit-only does not apply", "D:(A;OICIIO;FA;;;BU)", false, ""},
        {"inheritable and applying", "D:(A;OICI;FA;;;BU)", true, "Users"},
        {"empty DACL", "D:", false, ""},
        {"no DACL at all", "O:BA", true, "Everyone"},
        {"owned by Users", "O:BUD:(A;;FA;;;SY)", true, "Users"},
        {"other accounts write", "D:(A;;FA;;;BA)(A;;FA;;;S-1-5-21-1-2-3-1000)(A;;FA;;;LS)", true,
         "S-1-5-21-1-2-3-1000 and LOCAL SERVICE"},
        {"several groups", "D:(A;;FW;;;WD)(A;;FW;;;BU)(A;;FR;;;AU)", true, "Everyone and Users"},
    };
    for (const AccessCase& c : cases) {
        const Access access = Check(c.sddl, kFileWriteRights);
        EXPECT_TRUE(access.readable) << c.what;
        EXPECT_EQ(c.fileWritable, Grants(access, kFileWriteRights)) << c.what;
        EXPECT_EQ(c.who, JoinNames(access.who)) << c.what;
    }
}

TEST(AuditRulesTest, FolderRightsDifferFromFileRights)
{
    // Deleting a folder's children lets a user swap the program for another.
    const Access deleteChild = Check("D:(A;;0x40;;;BU)", kFolderWriteRights);
    EXPECT_TRUE(Grants(deleteChild, kFolderWriteRights));
    EXPECT_FALSE(Grants(deleteChild, kFileWriteRights));
    EXPECT_EQ("Users", JoinNames(deleteChild.who));
    // A user who may list and run, not create.
    EXPECT_FALSE(Grants(Check("D:(A;;FRFX;;;WD)", kFolderWriteRights), kFolderWriteRights));
}

TEST(AuditRulesTest, ABrokenDescriptorIsNotReadable)
{
    EXPECT_FALSE(CheckNonAdminAccess(nullptr, kFileWriteRights).readable);
    char garbage[64] = {};
    garbage[0] = 7; // no valid revision
    EXPECT_FALSE(CheckNonAdminAccess(garbage, kFileWriteRights).readable);
}

TEST(AuditRulesTest, SeveritiesOfTheFindings)
{
    const struct {
        Finding finding;
        bool system;
        bool unquotedWritable;
        bool administrator;
        Severity severity;
    } cases[] = {
        {Finding::UnquotedPath, true, true, false, Severity::High},
        {Finding::UnquotedPath, true, false, false, Severity::Medium},
        {Finding::WritableExecutable, true, false, false, Severity::High},
        {Finding::WritableExecutable, false, false, false, Severity::Medium},
        // A folder of a program that runs with every right.
        {Finding::WritableFolder, true, false, false, Severity::High},
        {Finding::WritableFolder, false, false, true, Severity::High},
        {Finding::WritableFolder, false, false, false, Severity::Medium},
        {Finding::MissingExecutable, true, false, false, Severity::Low},
        {Finding::InteractiveSystem, true, false, false, Severity::Medium},
        {Finding::NotReadable, true, false, false, Severity::Low},
        {Finding::WritableServiceKey, true, false, false, Severity::High},
        {Finding::WritableServiceKey, false, false, false, Severity::High},
        {Finding::WeakServicePermissions, false, false, false, Severity::High},
        {Finding::HostOutsideProgramFiles, true, false, false, Severity::High},
        {Finding::HostOutsideProgramFiles, false, false, false, Severity::High},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.severity, SeverityOf(c.finding, c.system, c.unquotedWritable, c.administrator))
            << FindingCode(c.finding) << " system " << c.system << " administrator " << c.administrator;
}

TEST(AuditRulesTest, TextsOfTheRows)
{
    Row row;
    row.service = "Acme";
    row.path = "C:\\Acme\\svc.exe";
    row.who = "Users";
    row.reason = "Access denied.";
    const struct {
        Finding finding;
        const char* code;
        const char* finding_text;
        const char* advice;
        bool fixable;
    } cases[] = {
        {Finding::UnquotedPath, "unquoted-path", "unquoted-path", "Fix puts the program's path of Acme in quotes",
         true},
        {Finding::WritableExecutable, "writable-executable", "writable-executable",
         "Remove write access for Users from C:\\Acme\\svc.exe", false},
        {Finding::WritableFolder, "writable-folder", "writable-folder",
         "Remove write access for Users from C:\\Acme\\svc.exe", false},
        {Finding::MissingExecutable, "missing-executable", "missing-executable",
         "Restore C:\\Acme\\svc.exe, or remove the service Acme", false},
        {Finding::InteractiveSystem, "interactive-system", "interactive-system",
         "Clear the interactive bit of Acme, or run it under an account of its own", false},
        {Finding::NotReadable, "not-readable", "not readable: Access denied.",
         "Audit Acme again as an administrator: Access denied.", false},
        {Finding::WritableServiceKey, "writable-service-key", "writable-service-key",
         "Remove write access for Users from C:\\Acme\\svc.exe", false},
        {Finding::WeakServicePermissions, "weak-service-permissions", "weak-service-permissions",
         "Take the rights to change Acme or its permissions away from Users", false},
        {Finding::HostOutsideProgramFiles, "host-outside-program-files", "host-outside-program-files",
         "Fix points Acme at the korvaldc.exe in the Program Files folder, which only administrators may change", true},
    };
    for (const auto& c : cases) {
        row.finding = c.finding;
        EXPECT_STREQ(c.code, FindingCode(c.finding));
        EXPECT_EQ(c.finding_text, FindingText(row));
        EXPECT_EQ(c.advice, AdviceText(row));
        EXPECT_EQ(c.fixable, IsFixable(row));
    }
    EXPECT_STREQ("high", SeverityName(Severity::High));
    EXPECT_STREQ("medium", SeverityName(Severity::Medium));
    EXPECT_STREQ("low", SeverityName(Severity::Low));
    EXPECT_EQ("A, B and C", JoinNames({"A", "B", "C"}));

    row.finding = Finding::UnquotedPath;
    EXPECT_EQ("Quote the path of Acme?", FixQuestionText(row));
    EXPECT_EQ("The path of Acme could not be quoted", FixFailedText(row));
    row.finding = Finding::HostOutsideProgramFiles;
    EXPECT_EQ("Run the host of Acme from the Program Files folder?", FixQuestionText(row));
    EXPECT_EQ("The host of Acme could not be moved to the Program Files folder", FixFailedText(row));
}

TEST(AuditRulesTest, AWarningLineNamesTheFindingWhoAndThePath)
{
    Row row;
    row.service = "Acme";
    row.finding = Finding::WritableFolder;
    row.path = "C:\\Acme";
    row.who = "Authenticated Users";
    EXPECT_EQ("Warning: Acme: writable-folder: Authenticated Users may write C:\\Acme.", WritablePathWarning(row));
    row.finding = Finding::WritableExecutable;
    row.path = "C:\\Acme\\app.exe";
    row.who = "";
    EXPECT_EQ("Warning: Acme: writable-executable: users other than administrators may write C:\\Acme\\app.exe.",
              WritablePathWarning(row));
}

// Only a right that lets a user point the service at another program, or give
// himself that right, is a takeover: stock Windows grants Authenticated Users
// start on several services, and a machine as it comes has no finding.
TEST(AuditRulesTest, OnlyRightsToChangeAServiceAreATakeover)
{
    const std::string administrators = "(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)";
    const struct {
        const char* what;
        std::string sddl;
        const char* who; // none: no finding
    } cases[] = {
        // The default DACLs of stock services, as sc sdshow shows them on Windows 10.
        {"a service as CreateService makes it",
         "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;IU)(A;;CCLCSWLOCRRC;;;"
         "SU)",
         nullptr},
        {"wuauserv: Authenticated Users start it",
         "D:(A;;CCLCSWRPLORC;;;AU)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;SY)", nullptr},
        {"BITS: Power Users start, stop and pause it",
         "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;AU)(A;;"
         "CCLCSWRPWPDTLOCRRC;;;PU)",
         nullptr},
        {"Spooler: Authenticated Users query it",
         "D:(A;;CCLCSWLOCRRC;;;AU)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWRPWPDTLOCRRC;;;SY)", nullptr},
        // Each right alone.
        {"start", "D:" + administrators + "(A;;RP;;;IU)", nullptr},
        {"stop and pause", "D:" + administrators + "(A;;WPDT;;;IU)", nullptr},
        {"user-defined control", "D:" + administrators + "(A;;CR;;;WD)", nullptr},
        {"delete", "D:" + administrators + "(A;;SD;;;AU)", nullptr},
        {"change config", "D:" + administrators + "(A;;DC;;;AU)", "Authenticated Users"},
        {"change the DACL", "D:" + administrators + "(A;;WD;;;WD)", "Everyone"},
        {"take ownership", "D:" + administrators + "(A;;WO;;;BU)", "Users"},
        {"generic write", "D:" + administrators + "(A;;GW;;;IU)", "Interactive"},
        {"generic all", "D:" + administrators + "(A;;GA;;;AU)", "Authenticated Users"},
        {"owned by Users", "O:BUD:" + administrators, "Users"},
    };
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(c.sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                           nullptr))
            << c.what << " error " << ::GetLastError();
        const Access access =
            CheckNonAdminAccess(descriptor, kServiceWriteRights, IsWellKnownAdministrator, kServiceGenericMapping);
        ::LocalFree(descriptor);
        EXPECT_TRUE(access.readable) << c.what;
        EXPECT_EQ(c.who != nullptr, Grants(access, kServiceWriteRights)) << c.what;
        EXPECT_EQ(c.who ? c.who : "", JoinNames(access.who)) << c.what;
    }
}

TEST(AuditRulesTest, HighFirstThenByServiceWhateverItsCase)
{
    auto make = [](const char* service, Finding finding, Severity severity) {
        Row row;
        row.service = service;
        row.finding = finding;
        row.severity = severity;
        return row;
    };
    std::vector<Row> rows = {
        make("beta", Finding::MissingExecutable, Severity::Low),
        make("Zeta", Finding::WritableFolder, Severity::Medium),
        make("alpha", Finding::WritableFolder, Severity::Medium),
        make("Zulu", Finding::UnquotedPath, Severity::High),
        make("Alpha", Finding::UnquotedPath, Severity::Medium),
        make("beta", Finding::WritableExecutable, Severity::High),
    };
    SortRows(rows);
    std::vector<std::string> order;
    for (const Row& row : rows)
        order.push_back(row.service + "/" + FindingCode(row.finding));
    EXPECT_EQ((std::vector<std::string>{"beta/writable-executable", "Zulu/unquoted-path", "Alpha/unquoted-path",
                                        "alpha/writable-folder", "Zeta/writable-folder", "beta/missing-executable"}),
              order);
}

} // namespace

TEST(AuditRulesTest, TheCommandInterpreterRunsWhatFollowsItsSwitches)
{
    const struct {
        const char* application;
        const char* parameters;
        const char* command;
    } rows[] = {
        {"%ComSpec%", "/c \"C:\\x\\run.bat\" a", "\"C:\\x\\run.bat\" a"},
        {"C:\\Windows\\System32\\CMD.EXE", "/d /s /c run.bat", "run.bat"},
        {"cmd.exe", "  /c   run.bat", "run.bat"},
        {"cmd.exe", "/c", ""},
        {"cmd.exe", "", ""},
        {"C:\\x\\notcmd.exe", "/c run.bat", ""},
        {"C:\\x\\server.exe", "run.bat", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.command, audit::InterpreterCommand(row.application, row.parameters))
            << row.application << " " << row.parameters;
}
