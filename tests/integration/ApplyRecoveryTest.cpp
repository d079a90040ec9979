// korvaldc apply, export and set run in-process on a service's recovery, with
// the platform layer keeping the failure actions and their flag as Windows
// does (Wine's service manager stores neither and cannot read them back): what
// is compared, reported, written and exported.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli/Verbs.h"
#include "integration/Harness.h"
#include "integration/StreamCapture.h"
#include "platform/Faults.h"
#include "services/commands/ConfigChange.h"
#include "services/manifest/Manifest.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"
#include "services/settings/Catalogue.h"

namespace
{

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

// The recovery of the file, and what the SCM holds once it is applied.
const char kRecovery[] = R"({"actions": [{"action": "restart", "delay_ms": 60000}, )"
                         R"({"action": "run", "delay_ms": 120000}, {"action": "reboot", "delay_ms": 300000}], )"
                         R"("reset_seconds": 86400, "command": "C:\\kv\\notify.exe --failed", )"
                         R"("reboot_message": "Korvald test: going down", "on_non_crash_failures": true})";

scm::FailureActions Applied()
{
    return {86400,
            "Korvald test: going down",
            "C:\\kv\\notify.exe --failed",
            {{SC_ACTION_RESTART, 60000}, {SC_ACTION_RUN_COMMAND, 120000}, {SC_ACTION_REBOOT, 300000}}};
}

struct Output {
    int exitCode = -1;
    std::string out;
    std::string err;
};

template <class Verb> Output Capture(Verb verb)
{
    Output output;
    harness::StreamCapture out(stdout);
    harness::StreamCapture err(stderr);
    output.exitCode = verb();
    output.out = out.Text();
    output.err = err.Text();
    return output;
}

// Keeps the extended items from its set-up to its tear-down (PlatformTest's,
// which switches the keeping off).
class ApplyRecoveryTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        platform::SetKeepExtendedConfig(true);
        name = cleanup.Add(support::UniqueName("KvRecov"));
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
        char folder[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, folder);
        ::GetTempFileNameA(folder, "kvf", 0, file);
    }
    void TearDown() override
    {
        ::DeleteFileA(file);
        harness::PlatformTest::TearDown();
    }

    // korvaldc apply of a file holding one entry: the service with `recovery`.
    Output Apply(const std::string& recovery, bool check = false, bool json = false)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << R"({"korvald": 1, "services": [{"name": ")" << name << R"(", "recovery": )" << recovery << "}]}";
        ApplyRequest request;
        request.file = file;
        request.check = check;
        request.json = json;
        return Capture([&] { return RunApply(request); });
    }

    // What the SCM holds, read through the layer.
    scm::ServiceConfig Read()
    {
        scm::ServiceConfig config;
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, scm::kConfigReadAccess);
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  scm::ReadServiceConfig(service.get(), name, &config, base::TextEncoding::Utf8));
        return config;
    }

    std::string Changed() const { return name + ": changed: recovery\n"; }

    support::ServiceCleanup cleanup;
    std::string name;
    char file[MAX_PATH] = {};
};

size_t Count(platform::Call call)
{
    const std::vector<platform::Call>& log = platform::CallLog();
    return static_cast<size_t>(std::count(log.begin(), log.end(), call));
}

TEST_F(ApplyRecoveryTest, AWholeRecoveryIsWrittenReportedAndExportedBack)
{
    platform::ResetCallLog();
    const Output check = Apply(kRecovery, true);
    EXPECT_EQ(0, check.exitCode) << check.err;
    EXPECT_EQ(Changed(), check.out);
    EXPECT_EQ(0u, Count(platform::Call::ChangeServiceConfig2)) << "--check writes nothing";
    EXPECT_TRUE(Read().failureActions.value == scm::FailureActions());

    const Output run = Apply(kRecovery, false, true);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(R"({"changed":true,"services":[{"name":")" + name +
                  R"(","action":"changed","fields":["recovery"]}]})"
                  "\n",
              run.out);
    const scm::ServiceConfig config = Read();
    ASSERT_TRUE(config.failureActions.Available());
    EXPECT_TRUE(config.failureActions.value == Applied());
    EXPECT_EQ("Korvald test: going down", config.failureActions.value.rebootMessage);
    EXPECT_TRUE(config.failureActionsOnNonCrashFailures.value);

    ExportRequest request;
    request.names = {name};
    const Output exported = Capture([&] { return RunExport(request); });
    ASSERT_EQ(0, exported.exitCode) << exported.err;
    std::vector<manifest::Entry> entries;
    manifest::Error error;
    ASSERT_TRUE(manifest::Parse(exported.out, &entries, &error)) << error.message;
    std::vector<manifest::Entry> applied;
    ASSERT_TRUE(manifest::Parse(
        R"({"korvald": 1, "services": [{"name": "x", "recovery": )" + std::string(kRecovery) + "}]}", &applied, &error))
        << error.message;
    ASSERT_EQ(1u, entries.size());
    ASSERT_TRUE(entries[0].recovery);
    const manifest::Recovery& back = *entries[0].recovery;
    const manifest::Recovery& wanted = *applied[0].recovery;
    ASSERT_TRUE(back.actions);
    ASSERT_EQ(wanted.actions->size(), back.actions->size());
    for (size_t i = 0; i < back.actions->size(); ++i) {
        EXPECT_EQ((*wanted.actions)[i].type, (*back.actions)[i].type) << i;
        EXPECT_EQ((*wanted.actions)[i].delayMs, (*back.actions)[i].delayMs) << i;
    }
    EXPECT_EQ(wanted.resetSeconds, back.resetSeconds);
    EXPECT_EQ(wanted.command, back.command);
    EXPECT_EQ(wanted.rebootMessage, back.rebootMessage);
    EXPECT_EQ(wanted.onNonCrashFailures, back.onNonCrashFailures);

    platform::ResetCallLog();
    EXPECT_EQ(name + ": unchanged\n", Apply(kRecovery).out);
    EXPECT_EQ(R"({"changed":false,"services":[{"name":")" + name +
                  R"(","action":"unchanged","fields":[]}]})"
                  "\n",
              Apply(kRecovery, false, true).out);
    EXPECT_EQ(0u, Count(platform::Call::ChangeServiceConfig2)) << "a second apply writes nothing";

    // A changed recovery checked: the same line, nothing written.
    const std::string other = R"({"actions": [{"action": "restart", "delay_ms": 1000}]})";
    platform::ResetCallLog();
    EXPECT_EQ(Changed(), Apply(other, true).out);
    EXPECT_EQ(0u, Count(platform::Call::ChangeServiceConfig2)) << "--check writes nothing";
    EXPECT_TRUE(Read().failureActions.value == Applied());
}

// Each item of the recovery alone is seen as a change, written, and then
// compares equal: the reboot message too, which the SCM keeps unless told.
TEST_F(ApplyRecoveryTest, EachItemAloneIsSeenAndWritten)
{
    const struct {
        const char* what;
        std::string recovery;
        void (*expect)(scm::FailureActions&); // what Applied() becomes
    } rows[] = {
        {"the reboot message", R"({"reboot_message": "Korvald test: back soon"})",
         [](scm::FailureActions& a) { a.rebootMessage = "Korvald test: back soon"; }},
        {"the reboot message emptied", R"({"reboot_message": ""})",
         [](scm::FailureActions& a) { a.rebootMessage.clear(); }},
        {"the command", R"({"command": "C:\\kv\\other.exe"})",
         [](scm::FailureActions& a) { a.command = "C:\\kv\\other.exe"; }},
        {"one action's delay",
         R"({"actions": [{"action": "restart", "delay_ms": 60000}, {"action": "run", "delay_ms": 180000}, )"
         R"({"action": "reboot", "delay_ms": 300000}]})",
         [](scm::FailureActions& a) { a.actions[1].delay = 180000; }},
        {"the reset period", R"({"reset_seconds": 3600})", [](scm::FailureActions& a) { a.resetPeriod = 3600; }},
        // Greek is outside the ANSI code page (1252): through the wide calls.
        {"texts outside the ANSI code page",
         "{\"reboot_message\": \"\u0391\u03c0\u03bf\u03c4\u03c5\u03c7\u03af\u03b1\", "
         "\"command\": \"C:\\\\kv\\\\\u03b5\u03bb.exe\"}",
         [](scm::FailureActions& a) {
             a.rebootMessage = u8"\u0391\u03c0\u03bf\u03c4\u03c5\u03c7\u03af\u03b1";
             a.command = u8"C:\\kv\\\u03b5\u03bb.exe";
         }},
        // The SCM clears the reset period with the actions.
        {"no actions, with a reset period", R"({"actions": [], "reset_seconds": 3600})",
         [](scm::FailureActions& a) {
             a.actions.clear();
             a.resetPeriod = 0;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(0, Apply(kRecovery).exitCode);
        ASSERT_TRUE(Read().failureActions.value == Applied());

        platform::ResetCallLog();
        const Output run = Apply(row.recovery);
        EXPECT_EQ(0, run.exitCode) << run.err;
        EXPECT_EQ(Changed(), run.out);
        EXPECT_EQ(1u, Count(platform::Call::ChangeServiceConfig2)) << "the recovery, once";
        scm::FailureActions expected = Applied();
        row.expect(expected);
        const scm::ServiceConfig config = Read();
        EXPECT_TRUE(config.failureActions.value == expected);
        EXPECT_EQ(expected.rebootMessage, config.failureActions.value.rebootMessage);
        EXPECT_EQ(name + ": unchanged\n", Apply(row.recovery).out);
    }
}

// korvaldc set writes the actions through the same routine, and never shows the
// reboot message: the SCM keeps the one it has.
TEST_F(ApplyRecoveryTest, SetRecoveryKeepsTheRebootMessage)
{
    ASSERT_EQ(0, Apply(kRecovery).exitCode);
    SetRequest request;
    request.name = name;
    request.field = "recovery";
    request.values = {"restart/1000", "none"};
    const Output set = Capture([&] { return RunSet(request); });
    ASSERT_EQ(0, set.exitCode) << set.err;

    scm::FailureActions expected = Applied();
    expected.actions = {{SC_ACTION_RESTART, 1000}, {SC_ACTION_NONE, 0}};
    const scm::ServiceConfig config = Read();
    EXPECT_TRUE(config.failureActions.value == expected);
    EXPECT_EQ("Korvald test: going down", config.failureActions.value.rebootMessage);
    EXPECT_EQ(name + ": unchanged\n",
              Apply(R"({"reboot_message": "Korvald test: going down", "command": "C:\\kv\\notify.exe --failed"})").out);
}

// What apply writes is what the file changes: every other field goes as "no
// change" (SERVICE_NO_CHANGE, a null text, a null list), so that an edit made
// by someone else between the plan and the write is not undone.
TEST_F(ApplyRecoveryTest, AnEditMadeBetweenThePlanAndTheWriteIsKept)
{
    const auto edit = [this](DWORD level, void* info) {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        // Setting a restart action takes the right to start the service.
        const platform::ScHandle service =
            scm::OpenNamedService(scm.get(), name, SERVICE_CHANGE_CONFIG | SERVICE_START);
        ASSERT_TRUE(platform::ChangeServiceConfig2A(service.get(), level, info)) << ::GetLastError();
    };
    const auto planAndWrite = [this](const settings::Wanted& wanted, const std::function<void()>& meanwhile) {
        const scm::ServiceConfig planned = Read();
        const scm::ServiceConfig desired = settings::DesiredConfig(wanted, planned, [](const char*) { return false; });
        meanwhile();
        commands::ConfigChange change;
        change.current = &planned;
        change.desired = &desired;
        change.encoding = base::TextEncoding::Utf8;
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const commands::ConfigChangeResult result = commands::WriteConfigChange(scm.get(), name, change);
        EXPECT_FALSE(result.scm.failed) << result.scm.error;
    };
    ASSERT_EQ(0, Apply(kRecovery).exitCode);

    // The file changes the display name and the reset period (which goes
    // with the actions); meanwhile the command, the reboot message, the
    // description and the group change.
    settings::Wanted resetOnly;
    resetOnly.display = "Planned display";
    resetOnly.recovery = settings::Recovery{};
    resetOnly.recovery->resetSeconds = 3600;
    planAndWrite(resetOnly, [&] {
        char command[] = "C:\\kv\\edited.exe";
        char message[] = "Edited meanwhile";
        SERVICE_FAILURE_ACTIONSA failure{0, message, command, 0, nullptr};
        edit(SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
        char description[] = "Described meanwhile";
        SERVICE_DESCRIPTIONA text{description};
        edit(SERVICE_CONFIG_DESCRIPTION, &text);
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_CHANGE_CONFIG);
        ASSERT_TRUE(platform::ChangeServiceConfigA(service.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                                   SERVICE_NO_CHANGE, nullptr, "KvEditedGroup", nullptr, nullptr,
                                                   nullptr, nullptr, nullptr));
    });
    scm::ServiceConfig after = Read();
    EXPECT_EQ("Planned display", after.displayName);
    EXPECT_EQ(3600u, after.failureActions.value.resetPeriod);
    EXPECT_TRUE(after.failureActions.value.actions == Applied().actions);
    EXPECT_EQ("C:\\kv\\edited.exe", after.failureActions.value.command);
    EXPECT_EQ("Edited meanwhile", after.failureActions.value.rebootMessage);
    EXPECT_EQ("Described meanwhile", after.description.value);
    EXPECT_EQ("KvEditedGroup", after.loadOrderGroup);

    // The file changes the command alone; meanwhile the actions change.
    settings::Wanted commandOnly;
    commandOnly.recovery = settings::Recovery{};
    commandOnly.recovery->command = "C:\\kv\\planned.exe";
    planAndWrite(commandOnly, [&] {
        SC_ACTION restart{SC_ACTION_RESTART, 5000};
        SERVICE_FAILURE_ACTIONSA failure{7200, nullptr, nullptr, 1, &restart};
        edit(SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
    });
    after = Read();
    EXPECT_EQ("C:\\kv\\planned.exe", after.failureActions.value.command);
    ASSERT_EQ(1u, after.failureActions.value.actions.size());
    EXPECT_EQ(5000u, after.failureActions.value.actions[0].delay);
    EXPECT_EQ(7200u, after.failureActions.value.resetPeriod);
}

} // namespace
