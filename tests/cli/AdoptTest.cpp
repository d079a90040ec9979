// korvaldc adopt: services that NSSM 2.24 installed, configured and ran under
// Wine, moved to Korvald's host with their values and configuration kept.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <memory>

#include "cli/Korvaldc.h"
#include "services/hosting/HostEventSource.h"
#include "support/Files.h"
#include "support/Nssm.h"

namespace
{
std::string Program()
{
    return support::BinPath("kv_console.exe");
}

// Every hosted service runs the copy in the Program Files folder.
std::string HostImagePath()
{
    return "\"" + support::ProgramFilesHost() + "\" host";
}

std::string ImagePath(const std::string& name)
{
    std::string path;
    support::ReadString(name, "ImagePath", path);
    return path;
}

std::string AdoptedLine(const std::string& name)
{
    return name + " is now run by Korvald's host; its former path was " + support::NssmPath();
}

// What kv_console printed before its numbered lines, one entry per run that
// got as far as its first numbered line.
std::vector<std::vector<std::string>> Runs(const std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> header;
    for (const std::string& line : lines) {
        if (line.rfind("cwd ", 0) == 0)
            header = {line};
        else if (line.rfind("arg ", 0) == 0)
            header.push_back(line);
        else if (line == "line 1" && !header.empty())
            runs.push_back(header);
    }
    return runs;
}

// Polls the output file until `count` runs have printed their first line.
std::vector<std::vector<std::string>> WaitForRuns(const std::string& path, size_t count)
{
    const ULONGLONG deadline = ::GetTickCount64() + 60000;
    std::vector<std::vector<std::string>> runs = Runs(support::ReadLines(path));
    while (runs.size() < count && ::GetTickCount64() < deadline) {
        ::Sleep(100);
        runs = Runs(support::ReadLines(path));
    }
    return runs;
}

// A folder of its own for a service's output, removed with its files.
class OutputFolder : public support::TempFolder
{
  public:
    OutputFolder() : TempFolder("kvadopt") {}
    // The files in the folder besides the live log.
    std::vector<std::string> Rotated() const { return Matching("out-*.log"); }
    std::string File() const { return TempFolder::File("out.log"); }
};

// Values the other wrapper's later builds store and our host has no row for:
// a hook of a pair it does not define, under a key of its own, and a switch.
void StoreValuesTheHostLeaves(const std::string& name)
{
    const std::string parameters = support::ServiceKeyPath(name) + "\\Parameters";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (parameters + "\\AppEvents\\Stop").c_str(), 0,
                                               nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
    const char hook[] = "cmd /c exit 0";
    ::RegSetValueExA(key, "Post", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(hook), sizeof(hook));
    ::RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, parameters.c_str(), 0, KEY_SET_VALUE, &key));
    const DWORD on = 1;
    ::RegSetValueExA(key, "AppRedirectHook", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
    ::RegCloseKey(key);
}

std::vector<std::string> IgnoredWarnings(const std::string& name)
{
    return {name + ": AppRedirectHook is kept, but Korvald's host does not carry it out.",
            name + ": AppEvents\\Stop\\Post is kept, but Korvald's host does not carry it out."};
}

// The file name of the program the service's process runs, in lower case.
std::string ServiceProcessName(const std::string& name)
{
    SERVICE_STATUS_PROCESS status = {};
    if (!support::QueryStatus(name, status) || status.dwProcessId == 0)
        return std::string();
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, status.dwProcessId);
    if (!process)
        return std::string();
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const bool read = ::QueryFullProcessImageNameA(process, 0, path, &size) != FALSE;
    ::CloseHandle(process);
    std::string file = read ? std::string(path, size) : std::string();
    file = file.substr(file.find_last_of('\\') + 1);
    std::transform(file.begin(), file.end(), file.begin(), [](char c) { return static_cast<char>(::tolower(c)); });
    return file;
}

class Adopt : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ("", support::NssmMissing()); }
    void TearDown() override
    {
        for (const std::string& name : m_sources)
            ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(name).c_str());
    }

    // A service NSSM installed, running kv_console with two arguments; removed
    // (with the event log source an adoption registers) when the test ends.
    support::NssmService& Nssm(const char* prefix, const std::vector<std::string>& arguments = {"--interval", "50"},
                               const std::string& program = Program())
    {
        const std::string name = support::UniqueName(prefix);
        m_sources.push_back(name);
        m_services.push_back(std::make_unique<support::NssmService>(name, program, arguments));
        return *m_services.back();
    }

  private:
    std::vector<std::string> m_sources;
    std::vector<std::unique_ptr<support::NssmService>> m_services;
};

// What NSSM itself does under Wine, on which the rest stands: its install
// writes the unquoted path of nssm.exe and Application, AppDirectory,
// AppParameters and AppExit; `set` writes a value; the service starts and
// runs the program with its output in AppStdout.
TEST_F(Adopt, AServiceRunsTheSameProgramUnderTheHostWithEveryValueKept)
{
    OutputFolder output;
    support::NssmService& nssm = Nssm("KvAdA", {"--interval", "50", "\"two words\""});
    ASSERT_TRUE(nssm.installed());
    const std::string name = nssm.name();
    ASSERT_TRUE(nssm.Set("AppDirectory", {output.Path()}));
    ASSERT_TRUE(nssm.Set("AppStdout", {output.File()}));
    ASSERT_TRUE(nssm.Set("AppRestartDelay", {"1000"}));
    StoreValuesTheHostLeaves(name);
    EXPECT_EQ(support::NssmPath(), ImagePath(name));
    std::string text;
    ASSERT_TRUE(support::ReadString(name + "\\Parameters", "AppParameters", text));
    EXPECT_EQ("--interval 50 \"two words\"", text);
    ASSERT_TRUE(support::ReadString(name + "\\Parameters\\AppExit", "", text));
    EXPECT_EQ("Restart", text);

    ASSERT_TRUE(support::StartService(name));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_RUNNING, 30000));
    const std::vector<std::string> header = {"cwd " + output.Path(), "arg 1 [--interval]", "arg 2 [50]",
                                             "arg 3 [two words]"};
    ASSERT_EQ(1u, WaitForRuns(output.File(), 1).size()) << "NSSM did not run the program";
    EXPECT_EQ(header, WaitForRuns(output.File(), 1)[0]);
    ASSERT_TRUE(support::ControlService(name, SERVICE_CONTROL_STOP));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_STOPPED, 30000));

    const support::KeyTree before = support::ReadServiceKeyTree(name);
    const cli::Run adopt = cli::Korvaldc({"adopt", name});
    ASSERT_EQ(0u, adopt.exitCode) << adopt.err;
    EXPECT_EQ(std::vector<std::string>{AdoptedLine(name)}, adopt.OutLines());
    EXPECT_EQ(IgnoredWarnings(name), adopt.ErrLines());
    EXPECT_EQ(HostImagePath(), ImagePath(name));
    // Only the path changed: every value of the service's key and of its
    // Parameters, the service's own configuration among them.
    support::KeyTree after = support::ReadServiceKeyTree(name);
    after.erase("ImagePath");
    support::KeyTree unchanged = before;
    unchanged.erase("ImagePath");
    EXPECT_EQ(unchanged, after);
    EXPECT_EQ(1u, before.count("Parameters\\AppEvents\\Stop\\Post"));

    // The host runs the program as NSSM ran it: the same arguments, folder and output file.
    ASSERT_TRUE(support::StartService(name));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_RUNNING, 30000));
    const std::vector<std::vector<std::string>> runs = WaitForRuns(output.File(), 2);
    ASSERT_EQ(2u, runs.size()) << "the host did not run the program";
    EXPECT_EQ(header, runs[1]);
    EXPECT_EQ("korvaldc.exe", ServiceProcessName(name));
    ASSERT_TRUE(support::ControlService(name, SERVICE_CONTROL_STOP));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_STOPPED, 30000));

    // The former path, as printed, puts it back.
    const cli::Run back = cli::Korvaldc({"set", name, "path", support::NssmPath()});
    ASSERT_EQ(0u, back.exitCode) << back.err;
    EXPECT_EQ("\"" + support::NssmPath() + "\"", ImagePath(name));
}

// The values an administrator set with nssm.exe itself take effect under the
// host: environment, priority, processors, output file, rotation and the stop
// ladder. (NSSM's own run is not compared: under Wine it cannot set a
// priority class, which it passes to CreateProcess.)
TEST_F(Adopt, TheHostCarriesOutWhatNssmSet)
{
    OutputFolder output;
    support::NssmService& nssm = Nssm("KvAdP", {"KV_PROBE_A", "KV_PROBE_B"}, support::BinPath("kv_probe.exe"));
    ASSERT_TRUE(nssm.installed());
    const std::string name = nssm.name();
    ASSERT_TRUE(nssm.Set("AppStdout", {output.File()}));
    ASSERT_TRUE(nssm.Set("AppEnvironmentExtra", {"KV_PROBE_A=one", "KV_PROBE_B=two words"}));
    ASSERT_TRUE(nssm.Set("AppPriority", {"BELOW_NORMAL_PRIORITY_CLASS"}));
    ASSERT_TRUE(nssm.Set("AppAffinity", {"0"}));
    ASSERT_TRUE(nssm.Set("AppStopMethodSkip", {"6"}));
    ASSERT_TRUE(nssm.Set("AppStopMethodConsole", {"20000"}));
    ASSERT_TRUE(nssm.Set("AppRotateFiles", {"1"}));
    // As nssm.exe stores them.
    const std::string parameters = name + "\\Parameters";
    DWORD number = 0;
    ASSERT_TRUE(support::ReadDword(parameters, "AppPriority", number));
    EXPECT_EQ(static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS), number);
    EXPECT_EQ((std::vector<std::string>{"KV_PROBE_A=one", "KV_PROBE_B=two words"}),
              support::ReadMultiString(parameters, "AppEnvironmentExtra"));

    const cli::Run adopt = cli::Korvaldc({"adopt", name});
    ASSERT_EQ(0u, adopt.exitCode) << adopt.err;
    const std::vector<std::string> probed = {
        "priority " + std::to_string(BELOW_NORMAL_PRIORITY_CLASS),
        "affinity 1",
        "console yes",
        "env KV_PROBE_A=one",
        "env KV_PROBE_B=two words",
        "probed",
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(support::StartService(name));
        ASSERT_TRUE(support::WaitForState(name, SERVICE_RUNNING, 30000));
        const ULONGLONG deadline = ::GetTickCount64() + 60000;
        while (support::ReadLines(output.File()).size() < probed.size() && ::GetTickCount64() < deadline)
            ::Sleep(100);
        EXPECT_EQ(probed, support::ReadLines(output.File()));
        // The console step ends it; the window and thread steps are skipped.
        ASSERT_TRUE(support::ControlService(name, SERVICE_CONTROL_STOP));
        ASSERT_TRUE(support::WaitForState(name, SERVICE_STOPPED, 60000));
        EXPECT_EQ("ctrl-c", support::ReadLines(output.File()).back());
    }
    // The second start moved the first run's file aside, named by its time.
    const std::vector<std::string> rotated = output.Rotated();
    ASSERT_EQ(1u, rotated.size());
    std::vector<std::string> first = probed;
    first.push_back("ctrl-c");
    EXPECT_EQ(first, support::ReadLines(rotated[0]));
}

// Writes a DWORD under the service's Parameters, as NSSM's later builds store
// values that 2.24's `set` does not know.
void StoreDword(const std::string& name, const char* value, DWORD number)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (support::ServiceKeyPath(name) + "\\Parameters").c_str(), 0,
                              KEY_SET_VALUE, &key));
    ::RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    ::RegCloseKey(key);
}

// NSSM reads any AppRotateFiles but 0 as "rotate" and removes no rotated file;
// neither does the host once the service is adopted, and the value stays as
// NSSM wrote it. The rotation values of NSSM's later builds are carried out,
// with no warning.
TEST_F(Adopt, ACountInAppRotateFilesRemovesNoRotatedFile)
{
    OutputFolder output;
    support::NssmService& nssm = Nssm("KvAdR");
    ASSERT_TRUE(nssm.installed());
    const std::string name = nssm.name();
    ASSERT_TRUE(nssm.Set("AppStdout", {output.File()}));
    ASSERT_TRUE(nssm.Set("AppRotateFiles", {"4"}));
    DWORD files = 0;
    ASSERT_TRUE(support::ReadDword(name + "\\Parameters", "AppRotateFiles", files));
    EXPECT_EQ(4u, files);
    std::vector<std::string> old;
    for (int day = 1; day <= 6; ++day) {
        old.push_back(output.Path() + "\\out-2020010" + std::to_string(day) + "T000000.000.log");
        ASSERT_TRUE(support::WriteFileBytes(old.back(), "old\n"));
    }
    ASSERT_TRUE(support::WriteFileBytes(output.File(), "before\n"));

    ASSERT_TRUE(support::StartService(name));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_RUNNING, 30000));
    ASSERT_EQ(1u, WaitForRuns(output.File(), 1).size()) << "NSSM did not run the program";
    ASSERT_TRUE(support::ControlService(name, SERVICE_CONTROL_STOP));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_STOPPED, 30000));
    for (const std::string& file : old)
        EXPECT_TRUE(support::FileExists(file)) << "NSSM kept " << file;
    EXPECT_EQ(7u, output.Rotated().size()) << "NSSM moved the live file aside at its start";

    StoreDword(name, "AppRotateDelay", 5000);
    StoreDword(name, "AppStdoutCopyAndTruncate", 1);
    StoreDword(name, "AppStderrCopyAndTruncate", 0);
    const cli::Run adopt = cli::Korvaldc({"adopt", name});
    ASSERT_EQ(0u, adopt.exitCode) << adopt.err;
    EXPECT_EQ(std::vector<std::string>{AdoptedLine(name)}, adopt.OutLines());
    EXPECT_EQ(std::vector<std::string>{}, adopt.ErrLines()) << "every value is carried out";

    ASSERT_TRUE(support::StartService(name));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_RUNNING, 30000));
    ASSERT_EQ(1u, WaitForRuns(output.File(), 1).size()) << "the host did not run the program";
    ASSERT_TRUE(support::ControlService(name, SERVICE_CONTROL_STOP));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_STOPPED, 30000));
    for (const std::string& file : old)
        EXPECT_TRUE(support::FileExists(file)) << "the host kept " << file;
    EXPECT_EQ(8u, output.Rotated().size()) << "the host moved NSSM's file aside at its start, and removed none";
    ASSERT_TRUE(support::ReadDword(name + "\\Parameters", "AppRotateFiles", files));
    EXPECT_EQ(4u, files) << "left as NSSM wrote it";
}

// Each refusal comes before anything changes: the path stays as it was.
TEST_F(Adopt, ARefusedServiceKeepsItsPath)
{
    support::ServiceCleanup cleanup;
    support::NssmService& running = Nssm("KvAdB");
    ASSERT_TRUE(running.installed());
    ASSERT_TRUE(support::StartService(running.name()));
    ASSERT_TRUE(support::WaitForState(running.name(), SERVICE_RUNNING, 30000));
    const std::string plain = cleanup.Add(support::UniqueName("KvAdC"));
    ASSERT_TRUE(support::CreateService(plain, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, Program()));
    const std::string bare = cleanup.Add(support::UniqueName("KvAdD"));
    ASSERT_TRUE(support::CreateService(bare, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, support::NssmPath()));
    const std::string hosted = cleanup.Add(support::UniqueName("KvAdE"));
    ASSERT_EQ(0u, cli::Korvaldc({"host", hosted, Program()}).exitCode);
    const std::string missing = support::UniqueName("KvAdF");

    const struct {
        std::string name;
        DWORD exitCode;
        std::string error;
    } rows[] = {
        {running.name(), ERROR_SERVICE_ALREADY_RUNNING,
         running.name() + " is not stopped: stop it first (korvaldc stop " + running.name() +
             " --wait), or adopt it with --restart."},
        {plain, ERROR_INVALID_PARAMETER,
         plain + " is not run by NSSM: its program is " + Program() + ", not nssm.exe."},
        {bare, ERROR_INVALID_PARAMETER,
         bare + " is not run by NSSM: its Parameters key holds no Application, the program NSSM runs."},
        {hosted, ERROR_INVALID_PARAMETER, hosted + " is run by Korvald's host already."},
        {missing, ERROR_SERVICE_DOES_NOT_EXIST, "Error while opening the service. Error type: Service does not exist."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = ImagePath(row.name);
        const cli::Run run = cli::Korvaldc({"adopt", row.name});
        EXPECT_EQ(row.exitCode, run.exitCode);
        EXPECT_EQ(std::vector<std::string>{row.error}, run.ErrLines());
        EXPECT_EQ("", run.out);
        EXPECT_EQ(path, ImagePath(row.name));
    }
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), support::ServiceState(running.name()));

    // A name or --all, one of them.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"adopt"}, std::vector<std::string>{"adopt", plain, "--all"}}) {
        const cli::Run run = cli::Korvaldc(words);
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), run.exitCode);
        EXPECT_EQ("", run.out);
        EXPECT_NE(std::string::npos, run.err.find("Usage: korvaldc adopt NAME|--all")) << run.err;
    }
    EXPECT_EQ(support::NssmPath(), ImagePath(running.name()));
}

// --restart stops a running service, adopts it and starts it again: the
// program then runs under the host.
TEST_F(Adopt, RestartAdoptsARunningServiceAndStartsItAgain)
{
    OutputFolder output;
    support::NssmService& nssm = Nssm("KvAdG");
    ASSERT_TRUE(nssm.installed());
    ASSERT_TRUE(nssm.Set("AppStdout", {output.File()}));
    ASSERT_TRUE(support::StartService(nssm.name()));
    ASSERT_TRUE(support::WaitForState(nssm.name(), SERVICE_RUNNING, 30000));
    ASSERT_EQ(1u, WaitForRuns(output.File(), 1).size());
    EXPECT_EQ("nssm.exe", ServiceProcessName(nssm.name()));

    const cli::Run run = cli::Korvaldc({"adopt", nssm.name(), "--restart"});
    ASSERT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ(std::vector<std::string>{AdoptedLine(nssm.name())}, run.OutLines());
    EXPECT_EQ("", run.err);
    EXPECT_EQ(HostImagePath(), ImagePath(nssm.name()));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), support::ServiceState(nssm.name()));
    EXPECT_EQ("korvaldc.exe", ServiceProcessName(nssm.name()));
    EXPECT_EQ(2u, WaitForRuns(output.File(), 2).size()) << "the host did not run the program";
}

// --all adopts every service NSSM runs, one line each, and leaves the others
// alone; a running one is refused on its own line and gives the exit code.
TEST_F(Adopt, AllAdoptsEveryServiceNssmRuns)
{
    support::ServiceCleanup cleanup;
    support::NssmService& first = Nssm("KvAdH");
    support::NssmService& second = Nssm("KvAdI");
    support::NssmService& running = Nssm("KvAdJ");
    ASSERT_TRUE(first.installed() && second.installed() && running.installed())
        << first.why() << second.why() << running.why();
    StoreValuesTheHostLeaves(second.name());
    ASSERT_TRUE(support::StartService(running.name()));
    ASSERT_TRUE(support::WaitForState(running.name(), SERVICE_RUNNING, 30000));
    const std::string plain = cleanup.Add(support::UniqueName("KvAdK"));
    ASSERT_TRUE(support::CreateService(plain, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, Program()));

    const cli::Run all = cli::Korvaldc({"adopt", "--all"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING), all.exitCode);
    std::vector<std::string> out = all.OutLines();
    std::sort(out.begin(), out.end());
    std::vector<std::string> adopted = {AdoptedLine(first.name()), AdoptedLine(second.name())};
    std::sort(adopted.begin(), adopted.end());
    EXPECT_EQ(adopted, out);
    std::vector<std::string> errors = IgnoredWarnings(second.name());
    errors.push_back(running.name() + " is not stopped: stop it first (korvaldc stop " + running.name() +
                     " --wait), or adopt it with --restart.");
    std::vector<std::string> got = all.ErrLines();
    std::sort(errors.begin(), errors.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(errors, got);
    EXPECT_EQ(HostImagePath(), ImagePath(first.name()));
    EXPECT_EQ(HostImagePath(), ImagePath(second.name()));
    EXPECT_EQ(support::NssmPath(), ImagePath(running.name()));
    EXPECT_EQ(Program(), ImagePath(plain));

    // The running one, once stopped, is the last.
    ASSERT_TRUE(support::ControlService(running.name(), SERVICE_CONTROL_STOP));
    ASSERT_TRUE(support::WaitForState(running.name(), SERVICE_STOPPED, 30000));
    const cli::Run rest = cli::Korvaldc({"adopt", "--all"});
    EXPECT_EQ(0u, rest.exitCode) << rest.err;
    EXPECT_EQ(std::vector<std::string>{AdoptedLine(running.name())}, rest.OutLines());
    const cli::Run none = cli::Korvaldc({"adopt", "--all"});
    EXPECT_EQ(0u, none.exitCode) << none.err;
    EXPECT_EQ(std::vector<std::string>{"No service is run by NSSM."}, none.OutLines());
    EXPECT_EQ(Program(), ImagePath(plain));
}

// --json: one object for a service, an array of them with --all; the values
// the host leaves alone by name, and no warning lines.
// A folder of the service's that others than administrators may write is
// warned of on standard error; the adoption goes on and its JSON stays JSON.
TEST_F(Adopt, AWritableLogFolderIsWarnedOfAndTheServiceAdopted)
{
    support::UnixTempFolder open;
    ASSERT_TRUE(open.LetOthersWrite());
    support::NssmService& nssm = Nssm("KvAdW");
    ASSERT_TRUE(nssm.installed());
    ASSERT_TRUE(nssm.Set("AppStdout", {open.File("out.log")}));
    const cli::Run run = cli::Korvaldc({"adopt", nssm.name(), "--json"});
    ASSERT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ(nssm.name(), nlohmann::ordered_json::parse(run.out)["name"]);
    EXPECT_EQ(std::vector<std::string>{"Warning: " + nssm.name() + ": writable-folder: Everyone may write " +
                                       open.Path() + "."},
              run.ErrLines());
    EXPECT_EQ(HostImagePath(), ImagePath(nssm.name()));
}

TEST_F(Adopt, JsonNamesTheFormerPathAndTheIgnoredValues)
{
    support::NssmService& one = Nssm("KvAdL");
    support::NssmService& other = Nssm("KvAdM");
    ASSERT_TRUE(one.installed() && other.installed());
    StoreValuesTheHostLeaves(one.name());

    const cli::Run single = cli::Korvaldc({"adopt", one.name(), "--json"});
    ASSERT_EQ(0u, single.exitCode) << single.err;
    EXPECT_EQ("", single.err);
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(single.out);
    EXPECT_EQ((nlohmann::ordered_json{{"name", one.name()},
                                      {"former_path", support::NssmPath()},
                                      {"path", HostImagePath()},
                                      {"ignored", {"AppRedirectHook", "AppEvents\\Stop\\Post"}}}),
              object);

    const cli::Run all = cli::Korvaldc({"adopt", "--all", "--json"});
    ASSERT_EQ(0u, all.exitCode) << all.err;
    EXPECT_EQ((nlohmann::ordered_json::array({{{"name", other.name()},
                                               {"former_path", support::NssmPath()},
                                               {"path", HostImagePath()},
                                               {"ignored", nlohmann::ordered_json::array()}}})),
              nlohmann::ordered_json::parse(all.out));
    EXPECT_EQ("[]", cli::Korvaldc({"adopt", "--all", "--json"}).OutLines().at(0));
}
} // namespace
