// The command line's rights cases, through korvaldc-checked: korvaldc's own
// verbs over the platform layer's test variant, which refuses every call a
// handle was not opened for, as Windows does, acts as an administrator, a
// standard user or beside a protected service, and records per handle the
// rights asked and those its calls used (tests/checked/CheckedKorvaldc.cpp).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli/Korvaldc.h"
#include "support/Files.h"
#include "support/Nssm.h"
#include "support/Scm.h"
#include "support/RightsCheck.h"
#include "support/TestService.h"

namespace
{

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";
const char kAdministrator[] = "administrator";
const char kStandardUser[] = "standard-user";

std::string CheckedPath()
{
    return support::BinPath("korvaldc-checked.exe");
}

struct CheckedRun {
    cli::Run run;
    std::vector<support::HandleRightsLine> handles;
};

// korvaldc-checked with the arguments, as `as` ("administrator",
// "standard-user", "protected:NAME").
CheckedRun Checked(const std::string& as, const std::vector<std::string>& arguments,
                   cli::Input inputKind = cli::Input::Closed, const std::string& input = std::string())
{
    const std::string record = support::BinDir() + "\\" + support::UniqueName("KvRights") + ".rights";
    ::SetEnvironmentVariableA("KORVALD_CHECKED_AS", as.c_str());
    ::SetEnvironmentVariableA("KORVALD_CHECKED_RECORD", record.c_str());
    CheckedRun checked;
    checked.run = cli::KorvaldcAt(CheckedPath(), arguments, inputKind, input);
    ::SetEnvironmentVariableA("KORVALD_CHECKED_AS", nullptr);
    ::SetEnvironmentVariableA("KORVALD_CHECKED_RECORD", nullptr);
    checked.handles = support::ParseHandleRights(support::ReadFileBytes(record));
    ::DeleteFileA(record.c_str());
    return checked;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    return joined;
}

// Runs a verb as an administrator: it must succeed, and every handle it opened
// must have used every right it asked for (but those the table allows).
void ExpectAsksWhatItUses(const std::vector<std::string>& arguments, cli::Input inputKind = cli::Input::Closed,
                          const std::string& input = std::string())
{
    SCOPED_TRACE(Join(arguments));
    const CheckedRun checked = Checked(kAdministrator, arguments, inputKind, input);
    EXPECT_EQ(0u, checked.run.exitCode) << checked.run.err;
    EXPECT_FALSE(checked.handles.empty()) << "no handle recorded";
    EXPECT_EQ("", Join(support::OverAskedRights("korvaldc " + arguments[0], checked.handles)));
}

TEST(Rights, UninstallAsksForConnectAndDeleteAlone)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvRu"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    const CheckedRun checked = Checked(kAdministrator, {"uninstall", name});
    EXPECT_EQ(0u, checked.run.exitCode) << checked.run.err;
    ASSERT_EQ(2u, checked.handles.size());
    EXPECT_EQ("scm", checked.handles[0].kind);
    EXPECT_EQ(static_cast<DWORD>(SC_MANAGER_CONNECT), checked.handles[0].asked);
    EXPECT_EQ("service", checked.handles[1].kind);
    EXPECT_EQ(static_cast<DWORD>(DELETE), checked.handles[1].asked);
    EXPECT_EQ(static_cast<DWORD>(DELETE), checked.handles[1].used);
}

TEST(Rights, EveryVerbAsksOnlyWhatItsCallsUse)
{
    support::ServiceCleanup cleanup;
    const std::string plain = cleanup.Add(support::UniqueName("KvRp"));
    const std::string hosted = cleanup.Add(support::UniqueName("KvRh"));
    const std::string made = cleanup.Add(support::UniqueName("KvRa"));
    const std::string program = support::BinDir() + "\\kv_console.exe";

    ExpectAsksWhatItUses({"install", plain, kSvchost});
    ExpectAsksWhatItUses({"uninstall", plain});
    ExpectAsksWhatItUses({"install", plain, kSvchost, "--description", "Checked", "--start", "delayed"});
    ExpectAsksWhatItUses({"install", hosted, program, "--hosted"});
    ExpectAsksWhatItUses({"list"});
    ExpectAsksWhatItUses({"list", "--json"});
    ExpectAsksWhatItUses({"status", plain});
    ExpectAsksWhatItUses({"config", plain});
    ExpectAsksWhatItUses({"config", hosted, "--json"});
    ExpectAsksWhatItUses({"set", plain, "description", "Changed"});
    ExpectAsksWhatItUses({"set", plain, "start", "demand"});
    ExpectAsksWhatItUses({"set", plain, "recovery", "restart/1000"});
    ExpectAsksWhatItUses({"set", hosted, "restart-delay", "750"});
    // Long enough that the preshutdown time is raised.
    ExpectAsksWhatItUses({"set", hosted, "stop-console", "300000"});
    ExpectAsksWhatItUses({"export", plain, hosted});
    ExpectAsksWhatItUses({"audit"});
    ExpectAsksWhatItUses({"audit", "--json"});

    ExpectAsksWhatItUses({"start", hosted, "--wait"});
    ExpectAsksWhatItUses({"stop", hosted, "--wait"});
    {
        support::TestService service(KORVALD_BIN_DIR, support::UniqueName("KvRc"), "--accept both");
        ASSERT_TRUE(service.installed());
        ExpectAsksWhatItUses({"start", service.name(), "--wait"});
        ExpectAsksWhatItUses({"pause", service.name(), "--wait"});
        ExpectAsksWhatItUses({"continue", service.name(), "--wait"});
        ExpectAsksWhatItUses({"stop", service.name(), "--wait"});
        // Without --wait no status is queried, so none is asked for.
        ExpectAsksWhatItUses({"start", service.name()});
        ASSERT_TRUE(service.WaitForState(SERVICE_RUNNING));
        ExpectAsksWhatItUses({"stop", service.name()});
        ASSERT_TRUE(service.WaitForState(SERVICE_STOPPED));
    }

    // A services file: made, changed, checked and removed.
    const std::string entry = "{\"korvald\": 1, \"services\": [{\"name\": \"" + made +
                              "\", \"path\": \"C:\\\\windows\\\\system32\\\\svchost.exe\", \"description\": \"One\"";
    ExpectAsksWhatItUses({"apply", "-"}, cli::Input::Text, entry + "}]}");
    ExpectAsksWhatItUses({"apply", "-"}, cli::Input::Text,
                         entry + ", \"start\": \"auto\", \"display\": \"Made by apply\"}]}");
    ExpectAsksWhatItUses({"apply", "-", "--check"}, cli::Input::Text, entry + "}]}");
    ExpectAsksWhatItUses({"apply", "-", "--stop"}, cli::Input::Text,
                         "{\"korvald\": 1, \"services\": [{\"name\": \"" + made + "\", \"state\": \"absent\"}]}");
    // Harden's plan only reads; carrying it out and its undo each open a
    // handle to change the configuration once there is something to change.
    ExpectAsksWhatItUses({"harden", hosted, "--check"});
    ExpectAsksWhatItUses({"harden", hosted});
    ExpectAsksWhatItUses({"harden", hosted, "--undo", "--check"});
    ExpectAsksWhatItUses({"harden", hosted, "--undo"});
    ExpectAsksWhatItUses({"uninstall", hosted});
}

// The security descriptor, kept by the checked korvaldc as Windows keeps it:
// its read asks READ_CONTROL on a handle of its own and its write WRITE_DAC
// (with READ_CONTROL for the read-back), each used; a standard user, whom a
// service's default DACL grants reading it but not WRITE_DAC, reads it and is
// refused the write.
TEST(Rights, TheSecurityDescriptorIsReadWithReadControlAndWrittenWithWriteDac)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvRd"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    ::SetEnvironmentVariableA("KORVALD_CHECKED_KEEP", "1");
    ExpectAsksWhatItUses({"config", name, "--json"});
    ExpectAsksWhatItUses({"set", name, "security", "D:(A;;GA;;;SY)(A;;GA;;;BA)"});
    ExpectAsksWhatItUses({"export", name});
    ExpectAsksWhatItUses({"apply", "-"}, cli::Input::Text,
                         "{\"korvald\": 1, \"services\": [{\"name\": \"" + name +
                             "\", \"security\": \"D:(A;;GA;;;SY)\", \"display\": \"Checked\"}]}");

    const CheckedRun read = Checked(kStandardUser, {"config", name, "--json"});
    EXPECT_EQ(0u, read.run.exitCode) << read.run.err;
    EXPECT_TRUE(nlohmann::json::parse(read.run.out)["security"].is_string()) << read.run.out;
    const CheckedRun write = Checked(kStandardUser, {"set", name, "security", "D:(A;;GA;;;WD)"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), write.run.exitCode) << write.run.err;
    EXPECT_NE(std::string::npos, write.run.err.find("the security descriptor")) << write.run.err;
    ::SetEnvironmentVariableA("KORVALD_CHECKED_KEEP", nullptr);
}

// adopt stops and starts only a service it found running, so only then does
// it ask to: --restart on a stopped one asks neither.
TEST(Rights, AdoptAsksToStopAndStartOnlyWhatRuns)
{
    ASSERT_EQ("", support::NssmMissing());
    const std::string program = support::BinDir() + "\\kv_console.exe";
    support::NssmService stopped(support::UniqueName("KvRn"), program, {"--interval", "50"});
    ASSERT_TRUE(stopped.installed());
    ExpectAsksWhatItUses({"adopt", stopped.name(), "--restart"});

    support::NssmService running(support::UniqueName("KvRn"), program, {"--interval", "50"});
    ASSERT_TRUE(running.installed());
    ASSERT_TRUE(support::StartService(running.name()));
    ASSERT_TRUE(support::WaitForState(running.name(), SERVICE_RUNNING, 30000));
    ExpectAsksWhatItUses({"adopt", running.name(), "--restart"});
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), support::ServiceState(running.name()));
    ASSERT_TRUE(support::ControlService(running.name(), SERVICE_CONTROL_STOP));
    EXPECT_TRUE(support::WaitForState(running.name(), SERVICE_STOPPED));
}

TEST(Rights, AStandardUserReadsEverythingAndChangesNothing)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvRs"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));

    for (const std::vector<std::string>& reading : std::vector<std::vector<std::string>>{
             {"list"}, {"status", name}, {"config", name}, {"config", name, "--json"}, {"export", name}, {"audit"}}) {
        SCOPED_TRACE(Join(reading));
        const CheckedRun checked = Checked(kStandardUser, reading);
        EXPECT_EQ(0u, checked.run.exitCode) << checked.run.err;
        EXPECT_EQ("", Join(support::OverAskedRights("korvaldc " + reading[0], checked.handles)));
    }

    const std::string other = cleanup.Add(support::UniqueName("KvRs"));
    for (const std::vector<std::string>& writing :
         std::vector<std::vector<std::string>>{{"install", other, kSvchost},
                                               {"uninstall", name},
                                               {"start", name},
                                               {"stop", name},
                                               {"pause", name},
                                               {"set", name, "description", "Changed"},
                                               {"set", name, "start", "auto"}}) {
        SCOPED_TRACE(Join(writing));
        const CheckedRun checked = Checked(kStandardUser, writing);
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), checked.run.exitCode) << checked.run.err;
    }
    EXPECT_FALSE(support::ServiceExists(other));
    EXPECT_TRUE(support::ServiceExists(name));
    DWORD start = 0;
    ASSERT_TRUE(support::ReadDword(name, "Start", start));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_DEMAND_START), start);
    EXPECT_FALSE(support::HasValue(name, "Description"));
}

TEST(Rights, ACheckByAStandardUserPromisesOnlyWhatTheRunCouldDo)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvRk"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    const std::string file = "{\"korvald\": 1, \"services\": [{\"name\": \"" + name + "\", \"start\": \"";

    const CheckedRun same = Checked(kStandardUser, {"apply", "-", "--check"}, cli::Input::Text, file + "demand\"}]}");
    EXPECT_EQ(0u, same.run.exitCode) << same.run.err;
    EXPECT_EQ(std::vector<std::string>{name + ": unchanged"}, same.run.OutLines());

    const CheckedRun changed =
        Checked(kStandardUser, {"apply", "-", "--check", "--json"}, cli::Input::Text, file + "auto\"}]}");
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), changed.run.exitCode) << changed.run.err;
    const nlohmann::json report = nlohmann::json::parse(changed.run.out);
    EXPECT_EQ(name, report["error"]["name"]);
    EXPECT_EQ(ERROR_ACCESS_DENIED, report["error"]["code"]);
    ASSERT_EQ(1u, report["services"].size());
    EXPECT_EQ("changed", report["services"][0]["action"]);
    EXPECT_EQ(nlohmann::json::array(), report["services"][0]["fields"]) << "nothing written";
    EXPECT_EQ(0u,
              Checked(kAdministrator, {"apply", "-", "--check"}, cli::Input::Text, file + "auto\"}]}").run.exitCode);
    DWORD start = 0;
    ASSERT_TRUE(support::ReadDword(name, "Start", start));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_DEMAND_START), start);
}

TEST(Rights, AProtectedServiceIsShownButNeitherControlledNorRemoved)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvRg"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    const std::string as = "protected:" + name;
    for (const std::vector<std::string>& reading :
         std::vector<std::vector<std::string>>{{"status", name}, {"config", name}, {"list"}}) {
        SCOPED_TRACE(Join(reading));
        EXPECT_EQ(0u, Checked(as, reading).run.exitCode);
    }
    for (const std::vector<std::string>& writing : std::vector<std::vector<std::string>>{
             {"start", name}, {"uninstall", name}, {"set", name, "description", "Changed"}}) {
        SCOPED_TRACE(Join(writing));
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), Checked(as, writing).run.exitCode);
    }
    EXPECT_TRUE(support::ServiceExists(name));
}

// The host opens its own service at every start; it only reads the
// preshutdown time there, which an administrator's install or change sets.
TEST(Rights, TheHostOnlyReadsItsPreshutdownTime)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvRt"));
    ASSERT_EQ(0u,
              cli::Korvaldc({"host", name, support::BinDir() + "\\kv_console.exe", "--", "--interval", "50"}).exitCode);
    // Run by the checked korvaldc, with stop steps longer than the time set.
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG);
    ASSERT_NE(nullptr, service);
    const std::string imagePath = "\"" + CheckedPath() + "\" host";
    ASSERT_TRUE(::ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                       imagePath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    SERVICE_PRESHUTDOWN_INFO shorter = {20000};
    ASSERT_TRUE(::ChangeServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, &shorter));
    HKEY parameters = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (support::ServiceKeyPath(name) + "\\Parameters").c_str(), 0,
                              KEY_SET_VALUE, &parameters));
    const DWORD console = 60000;
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExA(parameters, "AppStopMethodConsole", 0, REG_DWORD,
                                              reinterpret_cast<const BYTE*>(&console), sizeof console));
    ::RegCloseKey(parameters);

    ASSERT_TRUE(support::StartService(name));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_RUNNING));
    SERVICE_STATUS_PROCESS status = {};
    ASSERT_TRUE(support::QueryStatus(name, status));
    const DWORD host = status.dwProcessId;
    ASSERT_TRUE(support::ControlService(name, SERVICE_CONTROL_STOP));
    ASSERT_TRUE(support::WaitForState(name, SERVICE_STOPPED));

    std::string recordPath = CheckedPath();
    recordPath = recordPath.substr(0, recordPath.rfind('.')) + "-" + std::to_string(host) + ".rights";
    const std::string record = support::ReadFileBytes(recordPath);
    ::DeleteFileA(recordPath.c_str());
    const std::vector<support::HandleRightsLine> handles = support::ParseHandleRights(record);
    bool readItsOwn = false;
    for (const support::HandleRightsLine& handle : handles) {
        if (handle.kind != "service")
            continue;
        EXPECT_EQ(0u, handle.asked & SERVICE_CHANGE_CONFIG) << handle.name;
        readItsOwn = readItsOwn || (handle.name == name && (handle.used & SERVICE_QUERY_CONFIG));
    }
    EXPECT_TRUE(readItsOwn) << record;
    EXPECT_EQ("", Join(support::OverAskedRights("korvaldc host", handles)));

    SERVICE_PRESHUTDOWN_INFO info = {};
    DWORD needed = 0;
    ASSERT_TRUE(::QueryServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, reinterpret_cast<BYTE*>(&info),
                                       sizeof info, &needed));
    EXPECT_EQ(20000u, info.dwPreshutdownTimeout) << "left as the administrator set it";
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
}

} // namespace
