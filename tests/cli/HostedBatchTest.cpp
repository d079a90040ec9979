// A batch file run by Korvald's host, its arguments given to `korvaldc host`
// and to `set args`: they reach it through cmd.exe as typed, quoted by cmd's
// own rule, and none of them makes cmd run a command of its own.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/Korvaldc.h"
#include "support/Files.h"

namespace
{
// Writes each argument on a line of its own as %1 holds it (quoted as cmd was
// given it, so that echo acts on nothing inside), in brackets.
const char kScript[] = "@echo off\r\n:next\r\nif [%1]==[] goto done\r\necho [%1]\r\nshift\r\ngoto next\r\n:done\r\n";

class HostedBatch : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(support::WriteFileBytes(m_batch, kScript)); }

    // Starts the service, waits until the batch file (and so the service)
    // has ended, and gives the lines it wrote.
    std::vector<std::string> RunOnce()
    {
        ::DeleteFileA(m_output.c_str());
        EXPECT_TRUE(support::StartService(m_name));
        EXPECT_TRUE(support::WaitForState(m_name, SERVICE_STOPPED, 60000));
        return support::ReadLines(m_output);
    }

    std::string StoredArgs()
    {
        const cli::Run config = cli::Korvaldc({"config", m_name, "--json"});
        EXPECT_EQ(0u, config.exitCode) << config.err;
        return nlohmann::json::parse(config.out)["hosted"]["args"];
    }

    void Set(const std::vector<std::string>& words)
    {
        std::vector<std::string> arguments = {"set", m_name};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const cli::Run set = cli::Korvaldc(arguments);
        EXPECT_EQ(0u, set.exitCode) << set.err;
    }

    support::UnixTempFolder m_folder;
    std::string m_batch = m_folder.File("args.bat");
    std::string m_output = m_folder.File("out.txt");
    std::string m_injected = m_folder.File("injected.txt");
    support::ServiceCleanup m_cleanup;
    std::string m_name = m_cleanup.Add(support::UniqueName("KvBa"));
};

TEST_F(HostedBatch, ArgumentsReachTheBatchFileAsTypedAndRunNoCommand)
{
    const cli::Run installed = cli::Korvaldc({"host", m_name, m_batch, "a&b", "c^d", "x|y", "<in>", "(p)", "a,b;c=d",
                                              "say \"hi\"", "!OS!", "plain", "x&echo>injected.txt", "50%", ""});
    ASSERT_EQ(0u, installed.exitCode) << installed.err;
    EXPECT_EQ("/c \"" + m_batch +
                  "\" \"a&b\" \"c^d\" \"x|y\" \"<in>\" \"(p)\" \"a,b;c=d\" \"say \"\"hi\"\"\" \"!OS!\" plain "
                  "\"x&echo>injected.txt\" \"50%\" \"\"",
              StoredArgs());
    Set({"stdout", m_output});
    Set({"exit", "exit"});

    const std::vector<std::string> expected = {
        "[\"a&b\"]", "[\"c^d\"]", "[\"x|y\"]", "[\"<in>\"]", "[\"(p)\"]", "[\"a,b;c=d\"]", "[\"say \"\"hi\"\"\"]",
        "[\"!OS!\"]", "[plain]", "[\"x&echo>injected.txt\"]",
        // Windows' cmd reads "%%cd:~,%" as "%": the batch file gets "50%". Wine's
        // cmd reads a /c line as it reads a batch file, and drops a lone "%".
        "[\"50\"]", "[\"\"]"};
    EXPECT_EQ(expected, RunOnce());
    EXPECT_FALSE(support::FileExists(m_injected)) << "cmd ran a command given as an argument";

    // set args keeps the words that name the file, and quotes for cmd too.
    Set({"args", "e&f", "(g)", "x&echo>injected.txt"});
    EXPECT_EQ("/c \"" + m_batch + "\" \"e&f\" \"(g)\" \"x&echo>injected.txt\"", StoredArgs());
    EXPECT_EQ((std::vector<std::string>{"[\"e&f\"]", "[\"(g)\"]", "[\"x&echo>injected.txt\"]"}), RunOnce());
    EXPECT_FALSE(support::FileExists(m_injected));

    // No arguments: cmd still runs the file.
    Set({"args"});
    EXPECT_EQ("/c \"" + m_batch + "\"", StoredArgs());
    EXPECT_TRUE(RunOnce().empty());
    EXPECT_TRUE(support::FileExists(m_output)) << "the batch file ran";
}

TEST_F(HostedBatch, ALineBreakInAnArgumentIsRefused)
{
    const cli::Run refused = cli::Korvaldc({"host", m_name, m_batch, "ok", "two\nlines"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), refused.exitCode);
    EXPECT_EQ(std::vector<std::string>{"A batch file's argument cannot hold a line break: cmd ends its command line "
                                       "there."},
              refused.ErrLines());
    EXPECT_FALSE(support::ServiceExists(m_name));
}

} // namespace
