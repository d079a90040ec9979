// korvaldc list and status against what the SCM reports.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "cli/Korvaldc.h"
#include "support/TestService.h"
#include "services/scm/ServiceList.h"

namespace
{

long IndexOf(const std::vector<std::string>& items, const std::string& name)
{
    const auto it = std::find(items.begin(), items.end(), name);
    return it == items.end() ? -1 : static_cast<long>(it - items.begin());
}

TEST(List, IsTheMainWindowsNameBoxAsLinesAndAsJson)
{
    support::ServiceCleanup cleanup;
    const std::string svchost = "C:\\windows\\system32\\svchost.exe";
    const std::string own = cleanup.Add(support::UniqueName("KvLa"));
    const std::string interactive = cleanup.Add(support::UniqueName("KvLb"));
    const std::string disabled = cleanup.Add(support::UniqueName("KvLc"));
    const std::string driver = cleanup.Add(support::UniqueName("KvLd"));
    const std::string fsDriver = cleanup.Add(support::UniqueName("KvLe"));
    ASSERT_TRUE(support::CreateService(own, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, svchost));
    ASSERT_TRUE(support::CreateService(interactive, SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
                                       SERVICE_AUTO_START, svchost));
    ASSERT_TRUE(support::CreateService(disabled, SERVICE_WIN32_SHARE_PROCESS, SERVICE_DISABLED, svchost));
    ASSERT_TRUE(support::CreateService(driver, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, svchost));
    ASSERT_TRUE(support::CreateService(fsDriver, SERVICE_FILE_SYSTEM_DRIVER, SERVICE_DEMAND_START, svchost));

    const cli::Run text = cli::Korvaldc({"list"});
    const cli::Run json = cli::Korvaldc({"list", "--json"});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    ASSERT_EQ(0u, json.exitCode) << json.err;
    EXPECT_EQ("", text.err);
    const std::vector<std::string> names = nlohmann::json::parse(json.out).get<std::vector<std::string>>();
    EXPECT_EQ(text.OutLines(), names);

    // The same routine fills the main window's name box.
    const scm::ServiceListing window = scm::ListInstalledServices([](scm::ServiceListEvent, DWORD) {});
    ASSERT_TRUE(window.complete);
    EXPECT_EQ(window.names, names);

    EXPECT_GE(IndexOf(names, own), 0);
    EXPECT_GT(IndexOf(names, interactive), IndexOf(names, own)) << "registry order";
    EXPECT_EQ(-1, IndexOf(names, disabled));
    EXPECT_EQ(-1, IndexOf(names, driver));
    EXPECT_EQ(-1, IndexOf(names, fsDriver));
}

TEST(List, JsonCarriesAnsiNamesAsUtf8)
{
    // A Western-European name: e acute is 0xE9 in code page 1252, two bytes in UTF-8.
    if (::GetACP() != 1252)
        GTEST_SKIP() << "the prefix's code page is " << ::GetACP();
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvCaf\xE9"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       "C:\\windows\\system32\\svchost.exe"));
    const cli::Run json = cli::Korvaldc({"list", "--json"});
    ASSERT_EQ(0u, json.exitCode) << json.err;
    const std::vector<std::string> names = nlohmann::json::parse(json.out).get<std::vector<std::string>>();
    std::string utf8 = name;
    utf8.replace(utf8.find('\xE9'), 1, "\xC3\xA9");
    EXPECT_GE(IndexOf(names, utf8), 0);

    const cli::Run status = cli::Korvaldc({"status", name, "--json"});
    ASSERT_EQ(0u, status.exitCode) << status.err;
    EXPECT_EQ(utf8, nlohmann::json::parse(status.out)["name"]);
}

TEST(Status, JsonIsWhatTheServiceManagerReports)
{
    support::TestService service(KORVALD_BIN_DIR, support::UniqueName("KvSt"), "--accept both");
    ASSERT_TRUE(service.installed());

    const cli::Run stopped = cli::Korvaldc({"status", service.name(), "--json"});
    ASSERT_EQ(0u, stopped.exitCode) << stopped.err;
    SERVICE_STATUS_PROCESS scm = {};
    ASSERT_TRUE(support::QueryStatus(service.name(), scm));
    // A service that never ran reports 1077 (never started) as its exit code.
    EXPECT_EQ(nlohmann::json::parse(R"({"name":")" + service.name() +
                                    R"(","state":"stopped","pid":0,"accepts":[],"win32_exit_code":)" +
                                    std::to_string(scm.dwWin32ExitCode) + R"(,"service_exit_code":)" +
                                    std::to_string(scm.dwServiceSpecificExitCode) + "}"),
              nlohmann::json::parse(stopped.out));
    // The keys in the documented order.
    EXPECT_EQ(0u, stopped.out.find("{\"name\":")) << stopped.out;

    ASSERT_TRUE(service.StartRunning());
    const cli::Run running = cli::Korvaldc({"status", service.name(), "--json"});
    ASSERT_EQ(0u, running.exitCode) << running.err;
    ASSERT_TRUE(support::QueryStatus(service.name(), scm));
    const nlohmann::json now = nlohmann::json::parse(running.out);
    EXPECT_EQ("running", now["state"]);
    EXPECT_EQ(scm.dwProcessId, now["pid"].get<DWORD>());
    EXPECT_NE(0u, scm.dwProcessId);
    EXPECT_EQ((std::vector<std::string>{"stop", "pause_continue"}), now["accepts"].get<std::vector<std::string>>());
    EXPECT_EQ(scm.dwWin32ExitCode, now["win32_exit_code"].get<DWORD>());

    const cli::Run text = cli::Korvaldc({"status", service.name()});
    ASSERT_EQ(0u, text.exitCode);
    const std::vector<std::string> lines = text.OutLines();
    ASSERT_EQ(4u, lines.size()) << text.out;
    EXPECT_EQ(service.name() + " .....(Running)", lines[0]);
    EXPECT_EQ("Process id: " + std::to_string(scm.dwProcessId), lines[1]);
    EXPECT_EQ("Accepts: stop, pause_continue", lines[2]);
}

TEST(Status, OfAServiceThatDoesNotExistIs1060)
{
    const cli::Run run = cli::Korvaldc({"status", support::UniqueName("KvNone"), "--json"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), run.exitCode);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(std::vector<std::string>{"Error while opening the service. Error type: Service does not exist."},
              run.ErrLines());
}

} // namespace
