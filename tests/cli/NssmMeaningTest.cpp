// Values whose meaning is NSSM's: the same service run by NSSM 2.24 itself and
// then, adopted, by Korvald's host, under Wine; the host does what NSSM did.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "cli/Korvaldc.h"
#include "services/hosting/HostEventSource.h"
#include "support/Files.h"
#include "support/Nssm.h"
#include "support/Process.h"

namespace
{
const DWORD kWait = 60000;

std::string ReadText(const std::string& path)
{
    std::string text;
    for (const std::string& line : support::ReadLines(path))
        text += line + "\n";
    return text;
}

bool WaitForText(const std::string& path, const std::string& text, DWORD timeout = kWait)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeout;
    while (ReadText(path).find(text) == std::string::npos) {
        if (::GetTickCount64() > deadline)
            return false;
        ::Sleep(100);
    }
    return true;
}

// A folder of its own, with a blank in its name, removed with its files.
class Folder : public support::TempFolder
{
  public:
    Folder() : TempFolder("kv nssm") {}
    // The rotated copies of out.log.
    size_t Rotated() const { return Matching("out-*.log").size(); }
};

class NssmMeaning : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ("", support::NssmMissing()); }
    void TearDown() override
    {
        for (const std::string& name : m_sources)
            ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(name).c_str());
    }

    support::NssmService& Nssm(const char* prefix, const char* program, const std::vector<std::string>& arguments)
    {
        const std::string name = support::UniqueName(prefix);
        m_sources.push_back(name);
        m_services.push_back(std::make_unique<support::NssmService>(name, support::BinPath(program), arguments));
        return *m_services.back();
    }

    // Writes values under the service's Parameters key as they are given.
    static void SetString(const std::string& name, const char* value, const std::string& text,
                          DWORD type = REG_EXPAND_SZ)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (support::ServiceKeyPath(name) + "\\Parameters").c_str(), 0,
                                  KEY_SET_VALUE, &key));
        ::RegSetValueExA(key, value, 0, type, reinterpret_cast<const BYTE*>(text.data()),
                         static_cast<DWORD>(text.size() + 1));
        ::RegCloseKey(key);
    }

    // Starts the service, waits for `ready` in `output`, stops it when asked,
    // and gives back the output's lines and the service's exit code.
    struct RunResult {
        std::vector<std::string> lines;
        DWORD win32Exit = 0;
        DWORD specificExit = 0;
    };
    RunResult RunOnce(const std::string& name, const std::string& output, const std::string& ready, bool stop)
    {
        RunResult result;
        ::DeleteFileA(output.c_str());
        EXPECT_TRUE(support::StartService(name));
        EXPECT_TRUE(WaitForText(output, ready)) << ReadText(output);
        if (stop) {
            // The program may print before its wrapper has said it runs; a
            // stop asked before then is refused.
            EXPECT_TRUE(support::WaitForState(name, SERVICE_RUNNING, kWait));
            EXPECT_TRUE(support::ControlService(name, SERVICE_CONTROL_STOP));
        }
        EXPECT_TRUE(support::WaitForState(name, SERVICE_STOPPED, kWait));
        SERVICE_STATUS_PROCESS status = {};
        support::QueryStatus(name, status);
        result.lines = support::ReadLines(output);
        result.win32Exit = status.dwWin32ExitCode;
        result.specificExit = status.dwServiceSpecificExitCode;
        return result;
    }

    static void Adopt(const std::string& name)
    {
        const cli::Run adopt = cli::Korvaldc({"adopt", name});
        ASSERT_EQ(0u, adopt.exitCode) << adopt.err;
    }

  private:
    std::vector<std::string> m_sources;
    std::vector<std::unique_ptr<support::NssmService>> m_services;
};

// Quoted folder and output file, environment entries that read the ones
// before them, and AppNoConsole 1, whose program still gets Ctrl+C: NSSM's
// run and the host's print the same and end the same.
TEST_F(NssmMeaning, QuotedPathsOrderedEnvironmentAndNoConsoleRunAsUnderNssm)
{
    Folder folder;
    support::NssmService& nssm =
        Nssm("KvNmA", "kv_console.exe", {"--interval", "50", "--env", "KV_A", "--env", "KV_B", "--env", "KV_C"});
    ASSERT_TRUE(nssm.installed());
    const std::string name = nssm.name();
    const std::string output = folder.File("out.log");
    SetString(name, "AppDirectory", "\"" + folder.Path() + "\"");
    SetString(name, "AppStdout", "\"" + output + "\"");
    const char extra[] = "KV_A=one\0KV_B=%KV_A%x\0KV_C=%KV_B%y\0";
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (support::ServiceKeyPath(name) + "\\Parameters").c_str(), 0,
                                  KEY_SET_VALUE, &key));
        ::RegSetValueExA(key, "AppEnvironmentExtra", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(extra),
                         sizeof extra);
        const DWORD on = 1;
        ::RegSetValueExA(key, "AppNoConsole", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        ::RegCloseKey(key);
    }
    const std::vector<std::string> header = {
        "cwd " + folder.Path(), "arg 1 [--interval]", "arg 2 [50]",    "arg 3 [--env]",
        "arg 4 [KV_A]",         "arg 5 [--env]",      "arg 6 [KV_B]",  "arg 7 [--env]",
        "arg 8 [KV_C]",         "env KV_A=one",       "env KV_B=onex", "env KV_C=onexy",
    };
    const RunResult underNssm = RunOnce(name, output, "line 2\n", true);
    ASSERT_GE(underNssm.lines.size(), header.size());
    EXPECT_EQ(header, std::vector<std::string>(underNssm.lines.begin(), underNssm.lines.begin() + header.size()));
    EXPECT_EQ("ctrl-c", underNssm.lines.back());
    EXPECT_EQ(0u, underNssm.win32Exit);

    Adopt(name);
    const RunResult underHost = RunOnce(name, output, "line 2\n", true);
    ASSERT_GE(underHost.lines.size(), header.size());
    EXPECT_EQ(header, std::vector<std::string>(underHost.lines.begin(), underHost.lines.begin() + header.size()));
    EXPECT_EQ("ctrl-c", underHost.lines.back());
    EXPECT_EQ(0u, underHost.win32Exit);
}

// A CPU list naming a processor the machine lacks keeps those it has.
TEST_F(NssmMeaning, AnAffinityBeyondTheMachineKeepsTheProcessorsItHas)
{
    Folder folder;
    support::NssmService& nssm = Nssm("KvNmB", "kv_probe.exe", {});
    ASSERT_TRUE(nssm.installed());
    const std::string output = folder.File("out.log");
    ASSERT_TRUE(nssm.Set("AppStdout", {output}));
    SetString(nssm.name(), "AppAffinity", "0,63", REG_SZ);
    const RunResult underNssm = RunOnce(nssm.name(), output, "probed\n", true);
    EXPECT_NE(std::string::npos, ReadText(output).find("affinity 1\n")) << ReadText(output);
    Adopt(nssm.name());
    const RunResult underHost = RunOnce(nssm.name(), output, "probed\n", true);
    EXPECT_EQ(underNssm.lines[1], underHost.lines[1]);
    EXPECT_EQ("affinity 1", underHost.lines[1]);
}

// Suicide after exit code 0: a clean stop, with exit code 0.
TEST_F(NssmMeaning, SuicideAfterExitCodeZeroStopsTheServiceCleanly)
{
    Folder folder;
    support::NssmService& nssm = Nssm("KvNmC", "kv_console.exe", {"--lines", "2", "--interval", "50"});
    ASSERT_TRUE(nssm.installed());
    const std::string output = folder.File("out.log");
    ASSERT_TRUE(nssm.Set("AppStdout", {output}));
    ASSERT_TRUE(nssm.Set("AppExit", {"Default", "Suicide"}));
    const RunResult underNssm = RunOnce(nssm.name(), output, "line 2\n", false);
    EXPECT_EQ(0u, underNssm.win32Exit);
    EXPECT_EQ(0u, underNssm.specificExit);
    Adopt(nssm.name());
    const RunResult underHost = RunOnce(nssm.name(), output, "line 2\n", false);
    EXPECT_EQ(0u, underHost.win32Exit);
    EXPECT_EQ(0u, underHost.specificExit);
}

// Control 128 rotates the output files now, from nssm.exe's rotate as from
// korvaldc's; a service that is not running refuses it with 1062.
TEST_F(NssmMeaning, RotateNowRotatesTheOutputAsNssmDoes)
{
    Folder folder;
    support::NssmService& nssm = Nssm("KvNmD", "kv_console.exe", {"--interval", "50"});
    ASSERT_TRUE(nssm.installed());
    const std::string name = nssm.name();
    const std::string output = folder.File("out.log");
    ASSERT_TRUE(nssm.Set("AppStdout", {output}));
    ASSERT_TRUE(nssm.Set("AppRotateFiles", {"1"}));
    ASSERT_TRUE(nssm.Set("AppRotateOnline", {"1"}));

    ASSERT_TRUE(support::StartService(name));
    ASSERT_TRUE(WaitForText(output, "line 2\n"));
    // NSSM says it runs only once the program has lasted its throttle time;
    // a control sent before then is refused.
    ASSERT_TRUE(support::WaitForState(name, SERVICE_RUNNING, kWait));
    EXPECT_EQ(0u, support::RunProgram(support::NssmPath(), {"rotate", name}));
    const auto rotatedOnce = [&] {
        const ULONGLONG deadline = ::GetTickCount64() + kWait;
        while (folder.Rotated() < 1 && ::GetTickCount64() < deadline)
            ::Sleep(100);
        return folder.Rotated();
    };
    EXPECT_EQ(1u, rotatedOnce()) << "NSSM rotated nothing";
    ASSERT_TRUE(support::ControlService(name, SERVICE_CONTROL_STOP));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_STOPPED, kWait));

    Adopt(name);
    const std::string events = folder.File("events.log");
    SetString(name, "KorvaldEventLog", events);
    ASSERT_TRUE(support::StartService(name));
    ASSERT_TRUE(WaitForText(output, "line 2\n"));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_RUNNING, kWait));
    // NSSM's output was moved aside when the program started.
    const size_t before = folder.Rotated();
    const cli::Run rotate = cli::Korvaldc({"rotate", name});
    EXPECT_EQ(0u, rotate.exitCode) << rotate.err;
    EXPECT_EQ("", rotate.out);
    const ULONGLONG deadline = ::GetTickCount64() + kWait;
    while (folder.Rotated() < before + 1 && ::GetTickCount64() < deadline)
        ::Sleep(100);
    EXPECT_EQ(before + 1, folder.Rotated());
    EXPECT_NE(std::string::npos, ReadText(events).find("rotate: asked; the output files rotate at the next line"));
    ASSERT_TRUE(support::ControlService(name, SERVICE_CONTROL_STOP));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_STOPPED, kWait));

    const cli::Run stopped = cli::Korvaldc({"rotate", name});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE), stopped.exitCode);
    EXPECT_EQ("", stopped.out);
    EXPECT_FALSE(stopped.err.empty());
}

// adopt --restart of a service that does not start under the host (here its
// Start/Pre hook, which NSSM 2.24 does not run, cancels every start): the
// former path is put back, the service runs as NSSM's again, and the exit
// code is the failed start's.
TEST_F(NssmMeaning, ARestartThatFailsUnderTheHostPutsNssmBack)
{
    Folder folder;
    support::NssmService& nssm = Nssm("KvNmE", "kv_console.exe", {"--interval", "50"});
    ASSERT_TRUE(nssm.installed());
    const std::string name = nssm.name();
    const std::string output = folder.File("out.log");
    ASSERT_TRUE(nssm.Set("AppStdout", {output}));
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  ::RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                    (support::ServiceKeyPath(name) + "\\Parameters\\AppEvents\\Start").c_str(), 0,
                                    nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
        const char hook[] = "cmd.exe /c exit 99";
        ::RegSetValueExA(key, "Pre", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(hook), sizeof hook);
        ::RegCloseKey(key);
    }
    ASSERT_TRUE(support::StartService(name));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_RUNNING, kWait));
    ASSERT_TRUE(WaitForText(output, "line 1\n"));
    std::string former;
    ASSERT_TRUE(support::ReadString(name, "ImagePath", former));

    const cli::Run run = cli::Korvaldc({"adopt", name, "--restart"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR), run.exitCode) << run.err;
    EXPECT_EQ("", run.out);
    const std::vector<std::string> errors = run.ErrLines();
    ASSERT_EQ(1u, errors.size()) << run.err;
    EXPECT_EQ(0u, errors[0].find(name + " did not start again under Korvald's host: ")) << errors[0];
    EXPECT_NE(std::string::npos, errors[0].find("Its former path was put back and it runs as NSSM's service again."))
        << errors[0];
    std::string path;
    ASSERT_TRUE(support::ReadString(name, "ImagePath", path));
    EXPECT_EQ(former, path);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), support::ServiceState(name));
}

} // namespace
