// Wrong usage and bad input of every kind: a clear line on standard error, a
// non-zero code (87 and the verb's usage for usage errors), never a crash.
#include <gtest/gtest.h>

#include "base/Utf8.h"
#include "cli/Korvaldc.h"

namespace
{

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct UsageCase {
    const char* what;
    std::vector<std::string> arguments;
    const char* firstErrorLine; // exact
    const char* usageShown;     // a line of the usage that follows it
};

class UsageErrors : public ::testing::TestWithParam<UsageCase>
{
};

TEST_P(UsageErrors, PrintTheErrorAndTheVerbsUsageAndExitWith87)
{
    const UsageCase& c = GetParam();
    const cli::Run run = cli::Korvaldc(c.arguments);
    EXPECT_EQ(87u, run.exitCode) << c.what << "\n" << run.err;
    EXPECT_EQ("", run.out) << c.what;
    const std::vector<std::string> lines = run.ErrLines();
    ASSERT_GE(lines.size(), 2u) << c.what << "\n" << run.err;
    EXPECT_EQ(c.firstErrorLine, lines[0]) << c.what;
    EXPECT_TRUE(Contains(run.err, c.usageShown)) << c.what << "\n" << run.err;
}

const char kInstallUsage[] = "Usage: korvaldc install NAME PATH [--display TEXT]";

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"no verb", {}, "korvaldc: Name a verb.", "  korvaldc list [--json]"},
        UsageCase{"unknown verb", {"frobnicate"}, "korvaldc: Unknown verb: frobnicate", "  korvaldc help [VERB]"},
        UsageCase{"unknown option",
                  {"install", "Kv", "C:\\x.exe", "--bogus"},
                  "korvaldc: The following argument was not expected: --bogus",
                  kInstallUsage},
        UsageCase{"missing argument", {"install", "Kv"}, "korvaldc: PATH is required", kInstallUsage},
        UsageCase{"missing value",
                  {"install", "Kv", "C:\\x.exe", "--display"},
                  "korvaldc: --display: 1 required TEXT missing",
                  kInstallUsage},
        UsageCase{"word outside the list",
                  {"install", "Kv", "C:\\x.exe", "--start", "sometimes"},
                  "korvaldc: --start: sometimes not in {boot,system,auto,delayed,demand,disabled}",
                  kInstallUsage},
        UsageCase{"password without an account",
                  {"install", "Kv", "C:\\x.exe", "--password-stdin"},
                  "korvaldc: --password-stdin requires --account",
                  kInstallUsage},
        UsageCase{"wait that is no number",
                  {"stop", "Kv", "--wait", "soon"},
                  "korvaldc: --wait takes a whole number of seconds from 0 to 86400.",
                  "Usage: korvaldc stop|pause|continue NAME [--wait [SECONDS]]"},
        UsageCase{"extra argument",
                  {"status", "A", "B"},
                  "korvaldc: The following argument was not expected: B",
                  "Usage: korvaldc status NAME [--json]"},
        UsageCase{"version option with more words",
                  {"--version", "--json"},
                  "korvaldc: --version takes no other word.",
                  "Usage: korvaldc version [--json] | korvaldc --version"},
        UsageCase{"version with an unknown option",
                  {"version", "--short"},
                  "korvaldc: The following argument was not expected: --short",
                  "Usage: korvaldc version [--json] | korvaldc --version"},
        UsageCase{"help for an unknown verb",
                  {"help", "frobnicate"},
                  "korvaldc: Unknown verb: frobnicate",
                  "  korvaldc list [--json]"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(Help, ListsEveryVerbOrShowsOneOnStandardOutput)
{
    const cli::Run all = cli::Korvaldc({"help"});
    EXPECT_EQ(0u, all.exitCode);
    EXPECT_EQ("", all.err);
    for (const char* verb : {"list", "status", "install", "uninstall", "start", "stop|pause|continue", "audit", "help"})
        EXPECT_TRUE(Contains(all.out, std::string("  korvaldc ") + verb + " ")) << verb << "\n" << all.out;

    const cli::Run one = cli::Korvaldc({"help", "pause"});
    EXPECT_EQ(0u, one.exitCode);
    EXPECT_EQ("Usage: korvaldc stop|pause|continue NAME [--wait [SECONDS]]", one.OutLines().at(0));

    // set's help names every field, the hosted program's among them.
    const cli::Run set = cli::Korvaldc({"help", "set"});
    EXPECT_EQ(0u, set.exitCode);
    for (const char* field :
         {"display", "recovery", "app PROGRAM", "dir FOLDER", "args [--] ARGUMENT...", "stdout FILE", "stderr FILE",
          "rotate-bytes BYTES", "exit restart|ignore|exit", "restart-delay MS"})
        EXPECT_TRUE(Contains(set.out, field)) << field << "\n" << set.out;

    const cli::Run flag = cli::Korvaldc({"install", "--help"});
    EXPECT_EQ(0u, flag.exitCode);
    EXPECT_TRUE(Contains(flag.out, kInstallUsage)) << flag.out;
}

TEST(BadInput, TextOutsideTheAnsiCodePageIsRefusedNotGuessed)
{
    // A snowman and CJK text: no single-byte code page has them, and a best-fit
    // "?" would name another service. Every verb but export and apply takes its
    // words in the code page; a verb the code page cannot hold is no verb.
    const struct {
        const wchar_t* tail;
        size_t position;
    } rows[] = {
        {L"status \x2603\x4E2D", 2},
        {L"config KvPlain --json \x2603", 4},
        {L"set \x2603 args --port 80", 2},
        {L"host \x2603", 2},
        {L"help \x2603", 2},
        {L"\x2603 export", 1},
        {L"\x2603", 1},
    };
    for (const auto& row : rows) {
        const cli::Run run = cli::KorvaldcWide(row.tail);
        const std::string tail = base::WideToUtf8(row.tail);
        EXPECT_EQ(87u, run.exitCode) << tail << "\n" << run.err;
        ASSERT_FALSE(run.ErrLines().empty()) << tail;
        EXPECT_EQ("korvaldc: Argument " + std::to_string(row.position) +
                      " holds a character that the ANSI code page cannot show.",
                  run.ErrLines()[0])
            << tail;
        EXPECT_EQ("", run.out) << tail;
    }
}

TEST(BadInput, NamesNoServiceCanHaveAreInvalidNamesForEveryVerb)
{
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } rows[] = {
        {{"status", std::string(257, 'N')}, "Error while opening the service. Error type: Invalid service name."},
        {{"start", std::string(300, 'N'), "--wait"},
         "Error while opening the service. Error type: Invalid service name."},
        {{"stop", "a/b"}, "Error while opening the service. Error type: Invalid service name."},
        {{"uninstall", std::string(300, 'N')}, "Error while deleting the service. Error type: Invalid service name."},
        {{"install", std::string(300, 'N'), "C:\\x.exe"},
         "Error while creating the service. Error type: Invalid service name."},
        {{"install", "a\\b", "C:\\x.exe"}, "Error while creating the service. Error type: Invalid service name."},
        {{"status", ""}, "Error while opening the service. Error type: Invalid service name."},
    };
    for (const auto& row : rows) {
        const cli::Run run = cli::Korvaldc(row.arguments);
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), run.exitCode) << row.arguments[0] << " " << run.err;
        EXPECT_EQ(std::vector<std::string>{row.line}, run.ErrLines()) << row.arguments[0];
        EXPECT_EQ("", run.out);
    }
    EXPECT_FALSE(support::ServiceExists(std::string(300, 'N')));
}

TEST(BadInput, SixtyFourKiBArguments)
{
    const std::string huge(64 * 1024, 'A');
    const std::string longest(32000, 'A');
    const std::string name = support::UniqueName("KvHuge");
    support::ServiceCleanup cleanup;
    cleanup.Add(name);
    const struct {
        std::vector<std::string> arguments; // the long text goes last
        DWORD longestCode;                  // what a 32000-character one gets
    } rows[] = {
        {{"status"}, ERROR_INVALID_NAME},
        // Wine's SCM takes a path, display name and description of any length.
        {{"install", name}, ERROR_SUCCESS},
        {{"install", name, "C:\\x.exe", "--display"}, ERROR_SUCCESS},
        {{"install", name, "C:\\x.exe", "--description"}, ERROR_SUCCESS},
        // Over the 10000 bytes of a dependency list.
        {{"install", name, "C:\\x.exe", "--depend"}, ERROR_INVALID_PARAMETER},
        // The parameter arrives; the event log already runs.
        {{"start", "Eventlog"}, ERROR_SERVICE_ALREADY_RUNNING},
    };
    for (const auto& row : rows) {
        std::vector<std::string> arguments = row.arguments;
        arguments.push_back(huge);
        // Wine hands a program no more than 32767 characters of command line
        // and drops what follows, so the 64 KiB text never arrives: korvaldc
        // sees it missing. (Windows refuses to start the program at all.)
        const cli::Run run = cli::Korvaldc(arguments);
        EXPECT_NE(0u, run.exitCode) << arguments[0];
        EXPECT_FALSE(run.err.empty()) << arguments[0];
        support::DeleteService(name);

        arguments.back() = longest;
        const cli::Run arrived = cli::Korvaldc(arguments);
        EXPECT_EQ(row.longestCode, arrived.exitCode)
            << arguments[0] << " " << arguments.size() << " " << arrived.err.substr(0, 300);
        EXPECT_EQ(row.longestCode == ERROR_SUCCESS ? 0u : 1u, arrived.ErrLines().size()) << arrived.err.substr(0, 300);
        support::DeleteService(name);
    }
}

} // namespace
