// The extended items the test variant of the platform layer keeps as Windows
// does (failure actions, the delayed start, the failure-actions flag): the
// rules of a change and the layout of an answer, then the layer itself against
// the prefix's service manager, switched on and off.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "platform/KeptConfig.h"
#include "platform/Scm.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"

namespace
{
using platform::KeptConfig;

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

bool SameActions(const std::vector<SC_ACTION>& a, const std::vector<SC_ACTION>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SC_ACTION& x, const SC_ACTION& y) { return x.Type == y.Type && x.Delay == y.Delay; });
}

void ExpectKept(const KeptConfig& expected, const KeptConfig& kept)
{
    EXPECT_EQ(expected.resetPeriod, kept.resetPeriod);
    EXPECT_EQ(expected.rebootMessage, kept.rebootMessage);
    EXPECT_EQ(expected.command, kept.command);
    EXPECT_TRUE(SameActions(expected.actions, kept.actions)) << kept.actions.size() << " actions";
    EXPECT_EQ(expected.delayedAutoStart, kept.delayedAutoStart);
    EXPECT_EQ(expected.failureActionsOnNonCrashFailures, kept.failureActionsOnNonCrashFailures);
}

KeptConfig Stored()
{
    KeptConfig kept;
    kept.resetPeriod = 86400;
    kept.rebootMessage = L"Going down";
    kept.command = L"notify.exe --failed";
    kept.actions = {{SC_ACTION_RESTART, 60000}, {SC_ACTION_REBOOT, 1000}};
    return kept;
}

TEST(KeptConfig, AFailureActionsChangeIsKeptByWindowsRules)
{
    const struct {
        const char* what;
        const char* rebootMessage;                     // null: keep
        const char* command;                           // null: keep
        std::optional<std::vector<SC_ACTION>> actions; // none: a null list
        DWORD resetPeriod;
        void (*expect)(KeptConfig&); // what Stored() becomes
    } rows[] = {
        {"null texts and a null list keep everything", nullptr, nullptr, std::nullopt, 5, [](KeptConfig&) {}},
        {"a message", "Bye", nullptr, std::nullopt, 5, [](KeptConfig& k) { k.rebootMessage = L"Bye"; }},
        {"an empty message clears it", "", nullptr, std::nullopt, 5, [](KeptConfig& k) { k.rebootMessage.clear(); }},
        {"a command", nullptr, "run.exe", std::nullopt, 5, [](KeptConfig& k) { k.command = L"run.exe"; }},
        {"an empty command clears it", nullptr, "", std::nullopt, 5, [](KeptConfig& k) { k.command.clear(); }},
        {"actions come with their reset period", nullptr, nullptr, std::vector<SC_ACTION>{{SC_ACTION_RUN_COMMAND, 500}},
         60,
         [](KeptConfig& k) {
             k.actions = {{SC_ACTION_RUN_COMMAND, 500}};
             k.resetPeriod = 60;
         }},
        {"no actions in a list clear them and the reset period", nullptr, nullptr, std::vector<SC_ACTION>{}, 60,
         [](KeptConfig& k) {
             k.actions.clear();
             k.resetPeriod = 0;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string message = row.rebootMessage ? row.rebootMessage : "";
        std::string command = row.command ? row.command : "";
        std::vector<SC_ACTION> actions = row.actions ? *row.actions : std::vector<SC_ACTION>();
        SC_ACTION unused{SC_ACTION_NONE, 0};
        SERVICE_FAILURE_ACTIONSA change{};
        change.dwResetPeriod = row.resetPeriod;
        change.lpRebootMsg = row.rebootMessage ? &message[0] : nullptr;
        change.lpCommand = row.command ? &command[0] : nullptr;
        change.cActions = static_cast<DWORD>(actions.size());
        change.lpsaActions = !row.actions ? nullptr : actions.empty() ? &unused : actions.data();

        KeptConfig kept = Stored();
        platform::ChangeKeptConfig(SERVICE_CONFIG_FAILURE_ACTIONS, &change, &kept);
        KeptConfig expected = Stored();
        row.expect(expected);
        ExpectKept(expected, kept);
    }

    KeptConfig flags = Stored();
    SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
    SERVICE_FAILURE_ACTIONS_FLAG onNonCrash{TRUE};
    platform::ChangeKeptConfig(SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed, &flags);
    platform::ChangeKeptConfig(SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onNonCrash, &flags);
    KeptConfig expected = Stored();
    expected.delayedAutoStart = expected.failureActionsOnNonCrashFailures = true;
    ExpectKept(expected, flags);
}

// UTF-16 of a text of the ANSI code page.
std::wstring Widen(const char* text)
{
    wchar_t wide[256] = {};
    EXPECT_LT(0, ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 256)) << text;
    return wide;
}

size_t Length(const char* text)
{
    return strlen(text);
}
size_t Length(const wchar_t* text)
{
    return wcslen(text);
}
std::wstring Text(const char* text)
{
    return Widen(text);
}
std::wstring Text(const wchar_t* text)
{
    return text;
}

// What a caller reads of a failure-actions answer laid out in `block`, the
// narrow record (SERVICE_FAILURE_ACTIONSA) or the wide one; every pointer must
// lie inside the block.
template <typename Record = SERVICE_FAILURE_ACTIONSA> KeptConfig ReadFailureActions(const std::vector<BYTE>& block)
{
    const auto* record = reinterpret_cast<const Record*>(block.data());
    const BYTE* begin = block.data();
    const BYTE* end = begin + block.size();
    auto inside = [&](const void* p, size_t size) {
        const BYTE* at = static_cast<const BYTE*>(p);
        return at >= begin + sizeof(Record) && at + size <= end;
    };
    KeptConfig read;
    read.resetPeriod = record->dwResetPeriod;
    if (record->lpRebootMsg) {
        EXPECT_TRUE(inside(record->lpRebootMsg, (Length(record->lpRebootMsg) + 1) * sizeof(*record->lpRebootMsg)));
        read.rebootMessage = Text(record->lpRebootMsg);
    }
    if (record->lpCommand) {
        EXPECT_TRUE(inside(record->lpCommand, (Length(record->lpCommand) + 1) * sizeof(*record->lpCommand)));
        read.command = Text(record->lpCommand);
    }
    EXPECT_EQ(record->cActions == 0, record->lpsaActions == nullptr);
    if (record->lpsaActions) {
        EXPECT_TRUE(inside(record->lpsaActions, record->cActions * sizeof(SC_ACTION)));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(record->lpsaActions) % alignof(SC_ACTION));
        read.actions.assign(record->lpsaActions, record->lpsaActions + record->cActions);
    }
    return read;
}

TEST(KeptConfig, AnAnswerIsOneBlockInWindowsLayout)
{
    const KeptConfig fresh;
    KeptConfig flagged;
    flagged.failureActionsOnNonCrashFailures = true;
    const struct {
        const char* what;
        DWORD level;
        KeptConfig kept;
        DWORD needed;
    } rows[] = {
        {"failure actions of a new service: no texts, no actions", SERVICE_CONFIG_FAILURE_ACTIONS, fresh,
         sizeof(SERVICE_FAILURE_ACTIONSA)},
        {"failure actions with texts and actions", SERVICE_CONFIG_FAILURE_ACTIONS, Stored(),
         sizeof(SERVICE_FAILURE_ACTIONSA) + 2 * sizeof(SC_ACTION) + sizeof("Going down") +
             sizeof("notify.exe --failed")},
        {"the delayed start", SERVICE_CONFIG_DELAYED_AUTO_START_INFO, fresh, sizeof(SERVICE_DELAYED_AUTO_START_INFO)},
        {"the failure-actions flag", SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, flagged,
         sizeof(SERVICE_FAILURE_ACTIONS_FLAG)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.needed, platform::LayOutKeptConfig(row.level, row.kept, nullptr, 0));

        // One byte short: the size asked for, and nothing written.
        std::vector<BYTE> block(row.needed - 1, 0xCD);
        EXPECT_EQ(row.needed,
                  platform::LayOutKeptConfig(row.level, row.kept, block.data(), static_cast<DWORD>(block.size())));
        EXPECT_EQ(std::vector<BYTE>(row.needed - 1, 0xCD), block);

        block.assign(row.needed, 0xCD);
        EXPECT_EQ(row.needed,
                  platform::LayOutKeptConfig(row.level, row.kept, block.data(), static_cast<DWORD>(block.size())));
        if (row.level == SERVICE_CONFIG_FAILURE_ACTIONS) {
            ExpectKept(row.kept, ReadFailureActions(block));
        } else {
            BOOL flag = -1;
            memcpy(&flag, block.data(), sizeof(flag));
            const bool wanted = row.level == SERVICE_CONFIG_DELAYED_AUTO_START_INFO
                                    ? row.kept.delayedAutoStart
                                    : row.kept.failureActionsOnNonCrashFailures;
            EXPECT_EQ(wanted ? TRUE : FALSE, flag);
        }
    }
}

// Texts outside the ANSI code page (Greek is outside Wine's 1252): a wide
// change keeps them as given, the wide answer gives them back, and the narrow
// answer has them as the code page converts them, as Windows does.
TEST(KeptConfig, TextsAreKeptAsUtf16AndAnsweredInTheCallsForm)
{
    KeptConfig kept;
    wchar_t message[] = L"\u0391\u03c0\u03bf\u03c4\u03c5\u03c7\u03af\u03b1";
    wchar_t command[] = L"notify.exe --\u03b5\u03bb";
    SC_ACTION restart{SC_ACTION_RESTART, 60000};
    SERVICE_FAILURE_ACTIONSW change{600, message, command, 1, &restart};
    platform::ChangeKeptConfig(SERVICE_CONFIG_FAILURE_ACTIONS, &change, &kept, platform::Chars::Wide);
    KeptConfig expected;
    expected.resetPeriod = 600;
    expected.rebootMessage = message;
    expected.command = command;
    expected.actions = {restart};
    ExpectKept(expected, kept);

    const DWORD wideSize =
        platform::LayOutKeptConfig(SERVICE_CONFIG_FAILURE_ACTIONS, kept, nullptr, 0, platform::Chars::Wide);
    EXPECT_EQ(sizeof(SERVICE_FAILURE_ACTIONSW) + sizeof(SC_ACTION) + sizeof(message) + sizeof(command), wideSize);
    std::vector<BYTE> block(wideSize, 0xCD);
    platform::LayOutKeptConfig(SERVICE_CONFIG_FAILURE_ACTIONS, kept, block.data(), wideSize, platform::Chars::Wide);
    ExpectKept(expected, ReadFailureActions<SERVICE_FAILURE_ACTIONSW>(block));

    block.assign(platform::LayOutKeptConfig(SERVICE_CONFIG_FAILURE_ACTIONS, kept, nullptr, 0), 0xCD);
    platform::LayOutKeptConfig(SERVICE_CONFIG_FAILURE_ACTIONS, kept, block.data(), static_cast<DWORD>(block.size()));
    const auto* narrow = reinterpret_cast<const SERVICE_FAILURE_ACTIONSA*>(block.data());
    ASSERT_NE(nullptr, narrow->lpRebootMsg);
    // The code page's own conversion: Wine's 1252 turns a Greek letter with a
    // Latin look-alike into it (best fit), the others into '?'.
    EXPECT_STREQ("?p?t???a", narrow->lpRebootMsg);
    ASSERT_NE(nullptr, narrow->lpCommand);
    EXPECT_STREQ("notify.exe --e?", narrow->lpCommand);

    // A narrow change after it: its texts in the code page, kept as UTF-16.
    char narrowMessage[] = "Neustart \xfc";
    SERVICE_FAILURE_ACTIONSA again{600, narrowMessage, nullptr, 1, &restart};
    platform::ChangeKeptConfig(SERVICE_CONFIG_FAILURE_ACTIONS, &again, &kept);
    expected.rebootMessage = L"Neustart \u00fc";
    ExpectKept(expected, kept);
}

class KeptConfigLayerTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        name = cleanup.Add(support::UniqueName("KvKept"));
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, kSvchost));
    }

    // The three items through the layer, opened afresh.
    scm::ServiceConfig Read()
    {
        scm::ServiceConfig config;
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, scm::kConfigReadAccess);
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::ReadServiceConfig(service.get(), name, &config));
        return config;
    }

    // ChangeServiceConfig2A through the layer; the error when it fails.
    DWORD Change(DWORD level, void* info)
    {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service =
            scm::OpenNamedService(scm.get(), name, SERVICE_CHANGE_CONFIG | SERVICE_START | DELETE);
        return platform::ChangeServiceConfig2A(service.get(), level, info) ? ERROR_SUCCESS : ::GetLastError();
    }

    support::ServiceCleanup cleanup;
    std::string name;
};

const DWORD kKeptLevels[] = {SERVICE_CONFIG_DELAYED_AUTO_START_INFO, SERVICE_CONFIG_FAILURE_ACTIONS,
                             SERVICE_CONFIG_FAILURE_ACTIONS_FLAG};

// Switched off, the layer hands Wine's own answers on: it takes failure
// actions and stores none of them (no FailureActions value, which Windows
// writes), refuses the delayed start and the flag through the ANSI entry with
// 87, and answers 124 to reading any of the three. Windows keeps and answers
// all three.
TEST_F(KeptConfigLayerTest, SwitchedOffWinesOwnAnswersPassThrough)
{
    SC_ACTION restart{SC_ACTION_RESTART, 60000};
    char message[] = "Going down";
    SERVICE_FAILURE_ACTIONSA actions{86400, message, nullptr, 1, &restart};
    SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
    SERVICE_FAILURE_ACTIONS_FLAG flag{TRUE};
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Change(SERVICE_CONFIG_FAILURE_ACTIONS, &actions));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), Change(SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), Change(SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag));
    EXPECT_FALSE(support::HasValue(name, "FailureActions"));

    const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_QUERY_CONFIG);
    for (DWORD level : kKeptLevels) {
        scm::ScmRecord record;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), scm::QueryConfig2(service.get(), level, &record)) << level;
    }
}

TEST_F(KeptConfigLayerTest, SwitchedOnANewServiceAnswersAsOnWindows)
{
    harness::WindowsExtendedConfig windows;
    const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_QUERY_CONFIG);
    for (DWORD level : kKeptLevels) {
        SCOPED_TRACE(level);
        DWORD needed = 0;
        ::SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(platform::QueryServiceConfig2A(service.get(), level, nullptr, 0, &needed));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), ::GetLastError());
        EXPECT_EQ(platform::LayOutKeptConfig(level, KeptConfig(), nullptr, 0), needed);
    }

    const scm::ServiceConfig config = Read();
    ASSERT_TRUE(config.failureActions.Available());
    EXPECT_TRUE(config.failureActions.value == scm::FailureActions());
    ASSERT_TRUE(config.delayedAutoStart.Available());
    EXPECT_FALSE(config.delayedAutoStart.value);
    ASSERT_TRUE(config.failureActionsOnNonCrashFailures.Available());
    EXPECT_FALSE(config.failureActionsOnNonCrashFailures.value);
}

TEST_F(KeptConfigLayerTest, SwitchedOnWhatIsSetIsReadBackUntilTheServiceIsDeleted)
{
    harness::WindowsExtendedConfig windows;
    SC_ACTION steps[] = {{SC_ACTION_RESTART, 60000}, {SC_ACTION_RUN_COMMAND, 1000}};
    char message[] = "Going down";
    char command[] = "notify.exe";
    SERVICE_FAILURE_ACTIONSA actions{86400, message, command, 2, steps};
    SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
    SERVICE_FAILURE_ACTIONS_FLAG flag{TRUE};
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Change(SERVICE_CONFIG_FAILURE_ACTIONS, &actions));
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Change(SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed));
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Change(SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag));
    // The message and the command left out: kept.
    SC_ACTION none{SC_ACTION_NONE, 0};
    SERVICE_FAILURE_ACTIONSA fewer{3600, nullptr, nullptr, 1, &none};
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Change(SERVICE_CONFIG_FAILURE_ACTIONS, &fewer));

    const scm::ServiceConfig config = Read();
    ASSERT_TRUE(config.failureActions.Available());
    const scm::FailureActions expected{3600, "Going down", "notify.exe", {{SC_ACTION_NONE, 0}}};
    EXPECT_TRUE(config.failureActions.value == expected) << config.failureActions.value.resetPeriod;
    EXPECT_TRUE(config.delayedAutoStart.value);
    EXPECT_TRUE(config.failureActionsOnNonCrashFailures.value);

    // Deleted through the layer and made again: a new service.
    {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, DELETE);
        ASSERT_TRUE(platform::DeleteService(service.get()));
    }
    for (int i = 0; i < 200 && support::ServiceExists(name); ++i)
        Sleep(100);
    ASSERT_FALSE(support::ServiceExists(name));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, kSvchost));
    const scm::ServiceConfig again = Read();
    EXPECT_TRUE(again.failureActions.value == scm::FailureActions());
    EXPECT_FALSE(again.delayedAutoStart.value);
    EXPECT_FALSE(again.failureActionsOnNonCrashFailures.value);
}

// Wine keeps the preshutdown time itself and answers 124 to reading the SID
// type and the required privileges; switched on, the layer keeps those two as
// Windows does, written by the one write of a change and read back by both reads.
TEST_F(KeptConfigLayerTest, TheSidTypeThePrivilegesAndThePreshutdownTimeAreWrittenAndReadBack)
{
    const scm::ServiceConfig onWine = Read();
    EXPECT_EQ(scm::ItemState::NotSupported, onWine.sidType.state);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), onWine.sidType.error);
    EXPECT_EQ(scm::ItemState::NotSupported, onWine.requiredPrivileges.state);
    EXPECT_TRUE(onWine.preshutdownTimeout.Available());

    harness::WindowsExtendedConfig windows;
    const scm::ServiceConfig current = Read();
    ASSERT_TRUE(current.sidType.Available());
    EXPECT_EQ(static_cast<DWORD>(SERVICE_SID_TYPE_NONE), current.sidType.value);
    ASSERT_TRUE(current.requiredPrivileges.Available());
    EXPECT_TRUE(current.requiredPrivileges.value.empty());

    const auto write = [this](const scm::ServiceConfig& from, const scm::ServiceConfig& to) {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_CHANGE_CONFIG);
        return scm::WriteServiceConfig(service.get(), from, to, nullptr);
    };
    scm::ServiceConfig desired = current;
    desired.sidType.value = SERVICE_SID_TYPE_RESTRICTED;
    desired.requiredPrivileges.value = {"SeChangeNotifyPrivilege", "SeBackupPrivilege"};
    desired.preshutdownTimeout.value = 12000;
    const scm::WriteResult result = write(current, desired);
    EXPECT_FALSE(result.failed) << result.error;
    EXPECT_TRUE(result.unsupported.empty());
    for (scm::ConfigPart part : {scm::ConfigPart::SidType, scm::ConfigPart::Privileges, scm::ConfigPart::Preshutdown})
        EXPECT_TRUE(result.Wrote(part)) << scm::ConfigPartName(part);

    const scm::ServiceConfig again = Read();
    EXPECT_EQ(static_cast<DWORD>(SERVICE_SID_TYPE_RESTRICTED), again.sidType.value);
    EXPECT_EQ(desired.requiredPrivileges.value, again.requiredPrivileges.value);
    EXPECT_EQ(12000u, again.preshutdownTimeout.value);

    // None removes them all; the wide read answers the same.
    scm::ServiceConfig none = again;
    none.requiredPrivileges.value.clear();
    EXPECT_TRUE(write(again, none).Wrote(scm::ConfigPart::Privileges));
    scm::ServiceConfig wide;
    {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, scm::kConfigReadAccess);
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  scm::ReadServiceConfig(service.get(), name, &wide, base::TextEncoding::Utf8));
    }
    ASSERT_TRUE(wide.requiredPrivileges.Available());
    EXPECT_TRUE(wide.requiredPrivileges.value.empty());
    EXPECT_EQ(static_cast<DWORD>(SERVICE_SID_TYPE_RESTRICTED), wide.sidType.value);
}

// The wide calls through the layer keep and answer the same record.
TEST_F(KeptConfigLayerTest, SwitchedOnTheWideCallsKeepTheSameRecord)
{
    harness::WindowsExtendedConfig windows;
    SC_ACTION restart{SC_ACTION_RESTART, 60000};
    wchar_t message[] = L"\u0391\u03c0\u03bf\u03c4\u03c5\u03c7\u03af\u03b1";
    SERVICE_FAILURE_ACTIONSW actions{86400, message, nullptr, 1, &restart};
    {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service =
            scm::OpenNamedService(scm.get(), name, SERVICE_CHANGE_CONFIG | SERVICE_START);
        ASSERT_TRUE(platform::ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &actions));
    }
    const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_QUERY_CONFIG);
    DWORD needed = 0;
    EXPECT_FALSE(platform::QueryServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS, nullptr, 0, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), ::GetLastError());
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(
        platform::QueryServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS, block.data(), needed, &needed));
    KeptConfig expected;
    expected.resetPeriod = 86400;
    expected.rebootMessage = message;
    expected.actions = {restart};
    ExpectKept(expected, ReadFailureActions<SERVICE_FAILURE_ACTIONSW>(block));
}

TEST_F(KeptConfigLayerTest, SwitchedOffAgainWhatWasKeptIsForgotten)
{
    {
        harness::WindowsExtendedConfig windows;
        SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Change(SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed));
        EXPECT_TRUE(Read().delayedAutoStart.value);
    }
    EXPECT_EQ(scm::ItemState::NotSupported, Read().delayedAutoStart.state);
    harness::WindowsExtendedConfig windows;
    ASSERT_TRUE(Read().delayedAutoStart.Available());
    EXPECT_FALSE(Read().delayedAutoStart.value);
}

} // namespace
