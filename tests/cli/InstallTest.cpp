// korvaldc install and uninstall: the main window's values, checks and texts,
// checked in what the SCM and the registry hold afterwards.
#include <gtest/gtest.h>

#include "cli/Korvaldc.h"

namespace
{

const char kInstalled[] = "New service registered. Installation completed successfuly";
const std::string kSvchost = "C:\\windows\\system32\\svchost.exe";

struct Values {
    DWORD type = 0, start = 0, error = 0;
};

Values Read(const std::string& name)
{
    Values values;
    EXPECT_TRUE(support::ReadDword(name, "Type", values.type));
    EXPECT_TRUE(support::ReadDword(name, "Start", values.start));
    EXPECT_TRUE(support::ReadDword(name, "ErrorControl", values.error));
    return values;
}

TEST(Install, DefaultsAreTheMainWindowsForm)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvIn"));
    const cli::Run run = cli::Korvaldc({"install", name, kSvchost});
    ASSERT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ(std::vector<std::string>{kInstalled}, run.OutLines());
    EXPECT_EQ("", run.err);
    const Values values = Read(name);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS), values.type);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_DEMAND_START), values.start);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_IGNORE), values.error);
    std::string display, path, account;
    EXPECT_TRUE(support::ReadString(name, "DisplayName", display));
    EXPECT_EQ(name, display);
    EXPECT_TRUE(support::ReadString(name, "ImagePath", path));
    EXPECT_EQ(kSvchost, path);
    EXPECT_TRUE(support::ReadString(name, "ObjectName", account));
    EXPECT_EQ("LocalSystem", account);
    EXPECT_FALSE(support::HasValue(name, "DependOnService"));
    EXPECT_FALSE(support::HasValue(name, "Description"));
}

struct OptionCase {
    std::vector<std::string> options;
    DWORD type, start, error;
};

class InstallOptions : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(InstallOptions, WriteTheScmValuesOfTheirWords)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvOp"));
    std::vector<std::string> arguments = {"install", name, kSvchost};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const cli::Run run = cli::Korvaldc(arguments);
    ASSERT_EQ(0u, run.exitCode) << run.err;
    const Values values = Read(name);
    EXPECT_EQ(GetParam().type, values.type);
    EXPECT_EQ(GetParam().start, values.start);
    EXPECT_EQ(GetParam().error, values.error);
}

INSTANTIATE_TEST_SUITE_P(
    Words, InstallOptions,
    ::testing::Values(OptionCase{{"--type", "shared"}, 0x20, 3, 0},
                      OptionCase{{"--type", "own", "--interactive"}, 0x110, 3, 0},
                      OptionCase{{"--type", "driver", "--start", "system"}, 0x1, 1, 0},
                      OptionCase{{"--type", "filesystem", "--start", "boot", "--error", "critical"}, 0x2, 0, 3},
                      OptionCase{{"--start", "auto", "--error", "normal"}, 0x10, 2, 1},
                      OptionCase{{"--start", "disabled", "--error", "severe"}, 0x10, 4, 2},
                      OptionCase{{"--start", "demand"}, 0x10, 3, 0}),
    [](const ::testing::TestParamInfo<OptionCase>& info) {
        std::string name;
        for (const std::string& option : info.param.options)
            if (option.rfind("--", 0) != 0)
                name += (name.empty() ? "" : "_") + option;
        return name.empty() ? std::string("interactive") : name + (info.index == 1 ? "_interactive" : "");
    });

TEST(Install, TheInteractiveBitGoesWithADriverAsInTheWindow)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvDi"));
    const cli::Run run = cli::Korvaldc({"install", name, kSvchost, "--type", "driver", "--interactive"});
    // 0x101 goes to the SCM unchanged; Wine's, like Windows', refuses it with 87.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), run.exitCode);
    EXPECT_EQ(std::vector<std::string>{"Error while creating the service. Error type: Not known."}, run.ErrLines());
    EXPECT_FALSE(support::ServiceExists(name));
}

TEST(Install, DisplayNameDescriptionAndDependenciesReachTheRegistry)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvDd"));
    const cli::Run run =
        cli::Korvaldc({"install", name, kSvchost, "--display", "Shown name " + name, "--description", "What it does",
                       "--depend", "RpcSs", "--depend", "+NetworkProvider", "--depend", "EventLog"});
    ASSERT_EQ(0u, run.exitCode) << run.err;
    std::string display, description;
    EXPECT_TRUE(support::ReadString(name, "DisplayName", display));
    EXPECT_EQ("Shown name " + name, display);
    EXPECT_TRUE(support::ReadString(name, "Description", description));
    EXPECT_EQ("What it does", description);
    EXPECT_EQ((std::vector<std::string>{"RpcSs", "EventLog"}), support::ReadMultiString(name, "DependOnService"));
    EXPECT_EQ(std::vector<std::string>{"NetworkProvider"}, support::ReadMultiString(name, "DependOnGroup"));
}

TEST(Install, DelayedStartIsSetOrSaidToBeUnsupported)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvDl"));
    const cli::Run run = cli::Korvaldc({"install", name, kSvchost, "--start", "delayed"});
    ASSERT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ(std::vector<std::string>{kInstalled}, run.OutLines());
    DWORD start = 0, delayed = 0;
    EXPECT_TRUE(support::ReadDword(name, "Start", start));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), start);
    // Wine 8 answers 87 to setting delayed start: the service stays automatic and
    // korvaldc says so. A system that has it keeps the flag and says nothing.
    if (run.err.empty()) {
        EXPECT_TRUE(support::ReadDword(name, "DelayedAutostart", delayed));
        EXPECT_EQ(1u, delayed);
    } else {
        EXPECT_EQ(std::vector<std::string>{"Delayed start is not supported by this system: the service starts "
                                           "automatically."},
                  run.ErrLines());
        EXPECT_FALSE(support::ReadDword(name, "DelayedAutostart", delayed) && delayed != 0);
    }
}

TEST(Install, AnUnquotedPathWithABlankToAnExistingFileIsQuoted)
{
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    const std::string dir = std::string(temp) + support::UniqueName("kv dir");
    ASSERT_TRUE(::CreateDirectoryA(dir.c_str(), nullptr));
    const std::string program = dir + "\\my service.exe";
    ASSERT_TRUE(::CopyFileA(kSvchost.c_str(), program.c_str(), FALSE));

    support::ServiceCleanup cleanup;
    const std::string quoted = cleanup.Add(support::UniqueName("KvQu"));
    const std::string missing = cleanup.Add(support::UniqueName("KvQm"));
    const std::string driver = cleanup.Add(support::UniqueName("KvQd"));
    ASSERT_EQ(0u, cli::Korvaldc({"install", quoted, program}).exitCode);
    ASSERT_EQ(0u, cli::Korvaldc({"install", missing, dir + "\\not there.exe"}).exitCode);
    ASSERT_EQ(0u, cli::Korvaldc({"install", driver, program, "--type", "driver"}).exitCode);

    // With arguments, the program Windows runs goes in quotes and they follow
    // it: the first file it tries that exists, even when a later word ends in
    // ".exe" (a wrapper named without its extension, then what it wraps).
    const std::string wrapper = dir + "\\the wrapper";
    ASSERT_TRUE(::CopyFileA(kSvchost.c_str(), (wrapper + ".exe").c_str(), FALSE));
    const struct {
        const char* what;
        std::string typed;
        std::string stored;
    } cases[] = {
        {"arguments", program + " -k x", "\"" + program + "\" -k x"},
        {"wrapper", wrapper + " -c " + program, "\"" + wrapper + "\" -c " + program},
        {"nothing exists", dir + "\\not there.exe -k x", dir + "\\not there.exe -k x"},
    };
    for (const auto& c : cases) {
        const std::string name = cleanup.Add(support::UniqueName("KvQa"));
        ASSERT_EQ(0u, cli::Korvaldc({"install", name, c.typed, "--not-hosted"}).exitCode) << c.what;
        std::string stored;
        EXPECT_TRUE(support::ReadString(name, "ImagePath", stored)) << c.what;
        EXPECT_EQ(c.stored, stored) << c.what;
    }
    ::DeleteFileA((wrapper + ".exe").c_str());

    std::string path;
    EXPECT_TRUE(support::ReadString(quoted, "ImagePath", path));
    EXPECT_EQ("\"" + program + "\"", path);
    EXPECT_TRUE(support::ReadString(missing, "ImagePath", path));
    EXPECT_EQ(dir + "\\not there.exe", path) << "only a path that names an existing file is quoted";
    EXPECT_TRUE(support::ReadString(driver, "ImagePath", path));
    EXPECT_EQ(program, path) << "a driver path is a plain file name";

    ::DeleteFileA(program.c_str());
    ::RemoveDirectoryA(dir.c_str());
}

TEST(Install, TheServiceManagersRefusalsAreTheWindowsTexts)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvEx"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost, nullptr,
                                       ("Display " + name).c_str()));

    const cli::Run exists = cli::Korvaldc({"install", name, kSvchost});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_EXISTS), exists.exitCode);
    EXPECT_EQ(std::vector<std::string>{"Error while creating the service. Error type: Service already exists."},
              exists.ErrLines());
    EXPECT_EQ("", exists.out);

    const std::string other = cleanup.Add(support::UniqueName("KvDu"));
    const cli::Run displayInUse = cli::Korvaldc({"install", other, kSvchost, "--display", "Display " + name});
    EXPECT_EQ(static_cast<DWORD>(ERROR_DUPLICATE_SERVICE_NAME), displayInUse.exitCode);
    EXPECT_EQ(
        std::vector<std::string>{"Error while creating the service. Error type: The display name is already in use."},
        displayInUse.ErrLines());
    EXPECT_FALSE(support::ServiceExists(other));
}

TEST(Install, DependencyListRulesOfTheDependenciesWindow)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvDp"));
    const cli::Run duplicate =
        cli::Korvaldc({"install", name, kSvchost, "--depend", "TcpIp", "--depend", "Tcp", "--depend", "tcpip"});
    EXPECT_EQ(87u, duplicate.exitCode);
    EXPECT_EQ(std::vector<std::string>{"tcpip is already present in dependency list"}, duplicate.ErrLines());

    // 50 names of 200 characters with their NULs take 10051 bytes.
    std::vector<std::string> arguments = {"install", name, kSvchost};
    for (int i = 0; i < 50; ++i) {
        arguments.push_back("--depend");
        arguments.push_back(std::string(197, 'D') + std::to_string(100 + i));
    }
    const cli::Run tooLong = cli::Korvaldc(arguments);
    EXPECT_EQ(87u, tooLong.exitCode);
    EXPECT_EQ(std::vector<std::string>{"The dependency list is too long. All names together, each with its ending "
                                       "NUL, must fit in 10000 bytes."},
              tooLong.ErrLines());

    const cli::Run empty = cli::Korvaldc({"install", name, kSvchost, "--depend", ""});
    EXPECT_EQ(87u, empty.exitCode);
    EXPECT_EQ(std::vector<std::string>{"A dependency needs a name."}, empty.ErrLines());
    EXPECT_FALSE(support::ServiceExists(name)) << "nothing is created after a refused list";
}

TEST(Install, AccountAndPasswordFromStandardInput)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvAc"));
    const cli::Run run =
        cli::Korvaldc({"install", name, kSvchost, "--account", "NT AUTHORITY\\LocalService", "--password-stdin"},
                      cli::Input::Text, "\r\n");
    ASSERT_EQ(0u, run.exitCode) << run.err;
    std::string account;
    EXPECT_TRUE(support::ReadString(name, "ObjectName", account));
    EXPECT_EQ("NT AUTHORITY\\LocalService", account);

    // UTF-8, with or without a byte-order mark, is taken (what reaches the SCM
    // is checked in process, where the platform layer records it).
    for (const char* line : {"\xCE\xBA\xCF\x89\xCE\xB4\r\n", "\xEF\xBB\xBF\xE5\xAF\x86\xE7\xA0\x81\n"}) {
        const std::string other = cleanup.Add(support::UniqueName("KvPu"));
        const cli::Run taken =
            cli::Korvaldc({"install", other, kSvchost, "--account", "NT AUTHORITY\\LocalService", "--password-stdin"},
                          cli::Input::Text, line);
        EXPECT_EQ(0u, taken.exitCode) << taken.err;
        EXPECT_TRUE(support::ServiceExists(other));
    }

    struct {
        cli::Input kind;
        std::string input;
        DWORD code;
        const char* line;
    } refusals[] = {
        {cli::Input::Closed, "", ERROR_HANDLE_EOF, "No password on standard input."},
        {cli::Input::None, "", ERROR_HANDLE_EOF, "No password on standard input."},
        {cli::Input::Text, std::string(64 * 1024, 'p') + "\n", ERROR_INSUFFICIENT_BUFFER,
         "The password on standard input is too long."},
        // The Western code page's e acute: not UTF-8, so not guessed at.
        {cli::Input::Text, "caf\xE9\r\n", ERROR_NO_UNICODE_TRANSLATION, "The password on standard input is not UTF-8."},
    };
    for (const auto& refusal : refusals) {
        const std::string other = cleanup.Add(support::UniqueName("KvPw"));
        const cli::Run refused = cli::Korvaldc(
            {"install", other, kSvchost, "--account", ".\\nobody", "--password-stdin"}, refusal.kind, refusal.input);
        EXPECT_EQ(refusal.code, refused.exitCode) << refused.err;
        EXPECT_EQ(std::vector<std::string>{refusal.line}, refused.ErrLines());
        EXPECT_FALSE(support::ServiceExists(other));
    }
}

// The account is named and granted its logon right as korvaldc set does it:
// a bare name is a local account. The LSA calls are real under Wine.
TEST(Install, AccountIsTakenAsSetTakesIt)
{
    char user[256] = {};
    DWORD userSize = sizeof(user);
    ASSERT_TRUE(::GetUserNameA(user, &userSize));
    const std::string local = std::string(".\\") + user;
    const std::string granted = "The account " + local + " has been granted the Log On As A Service right.";
    const struct {
        std::string typed, held;
        std::vector<std::string> lines;
    } cases[] = {
        {user, local, {granted}},
        {local, local, {granted}},
        {"NT AUTHORITY\\LocalService", "NT AUTHORITY\\LocalService", {}},
        // The accounts the system logs on itself, however spelt: their own
        // names, no password sent and no right to grant.
        {"LocalService", "NT AUTHORITY\\LocalService", {}},
        {"Network Service", "NT AUTHORITY\\NetworkService", {}},
        {"NT AUTHORITY\\LOCAL SERVICE", "NT AUTHORITY\\LocalService", {}},
        {"Local System", "LocalSystem", {}},
        {"nt service\\KvVirtual", "NT SERVICE\\KvVirtual", {}},
        {"KvManaged$", "KvManaged$", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        support::ServiceCleanup cleanup;
        const std::string installed = cleanup.Add(support::UniqueName("KvIa"));
        const cli::Run install = cli::Korvaldc(
            {"install", installed, kSvchost, "--account", c.typed, "--password-stdin"}, cli::Input::Text, "\r\n");
        ASSERT_EQ(0u, install.exitCode) << install.err;
        std::vector<std::string> lines = {kInstalled};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, install.OutLines());
        EXPECT_EQ("", install.err);
        std::string account;
        EXPECT_TRUE(support::ReadString(installed, "ObjectName", account));
        EXPECT_EQ(c.held, account);

        // korvaldc set, given the same name, holds and says the same.
        const std::string changed = cleanup.Add(support::UniqueName("KvIs"));
        ASSERT_TRUE(support::CreateService(changed, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
        const cli::Run set =
            cli::Korvaldc({"set", changed, "account", c.typed, "--password-stdin"}, cli::Input::Text, "\r\n");
        ASSERT_EQ(0u, set.exitCode) << set.err;
        EXPECT_EQ(c.lines, set.OutLines());
        EXPECT_TRUE(support::ReadString(changed, "ObjectName", account));
        EXPECT_EQ(c.held, account);
    }
}

TEST(Uninstall, MarksForDeletionAndReportsTheWindowsTexts)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvUn"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    const cli::Run run = cli::Korvaldc({"uninstall", name});
    EXPECT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ(std::vector<std::string>{"The service has been marked for deletion."}, run.OutLines());
    EXPECT_EQ("", run.err);
    EXPECT_FALSE(support::ServiceExists(name));

    const cli::Run again = cli::Korvaldc({"uninstall", name});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), again.exitCode);
    EXPECT_EQ(std::vector<std::string>{"Error while deleting the service. Error type: Service does not exist."},
              again.ErrLines());
}

} // namespace
