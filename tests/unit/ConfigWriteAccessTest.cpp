// Which items a change writes, and the rights the service must be opened with
// for them: nothing to write opens nothing, and only a restart among the
// recovery actions written asks for the right to start.
#include <gtest/gtest.h>

#include <functional>

#include "services/scm/ServiceConfig.h"
#include "SampleConfig.h"

namespace
{

ServiceConfig Sample()
{
    ServiceConfig config = SampleConfig();
    config.security = {ItemState::Read, 0, "D:(A;;GA;;;SY)"};
    return config;
}

TEST(ConfigWriteAccessTest, EachChangeWritesItsItemsWithTheRightsTheyNeed)
{
    struct Case {
        const char* what;
        std::function<void(ServiceConfig&)> change;
        bool password;
        std::vector<ConfigPart> parts;
        DWORD access;
    };
    const DWORD change = SERVICE_CHANGE_CONFIG;
    const DWORD changeAndStart = SERVICE_CHANGE_CONFIG | SERVICE_START;
    const Case cases[] = {
        {"nothing", [](ServiceConfig&) {}, false, {}, 0},
        {"display name", [](ServiceConfig& c) { c.displayName = "Other"; }, false, {ConfigPart::Base}, change},
        {"a password alone", [](ServiceConfig&) {}, true, {ConfigPart::Base}, change},
        {"description",
         [](ServiceConfig& c) { c.description.value = "new"; },
         false,
         {ConfigPart::Description},
         change},
        {"a description the system cannot read",
         [](ServiceConfig& c) {
             c.description.value = "new";
             c.description.state = ItemState::NotSupported;
         },
         false,
         {},
         0},
        {"delayed start",
         [](ServiceConfig& c) { c.delayedAutoStart.value = true; },
         false,
         {ConfigPart::DelayedStart},
         change},
        {"recovery without a restart",
         [](ServiceConfig& c) {
             c.failureActions.value.actions = {{SC_ACTION_RUN_COMMAND, 1000}};
         },
         false,
         {ConfigPart::FailureActions},
         change},
        {"recovery with a restart",
         [](ServiceConfig& c) {
             c.failureActions.value.actions = {{SC_ACTION_NONE, 0}, {SC_ACTION_RESTART, 60000}};
         },
         false,
         {ConfigPart::FailureActions},
         changeAndStart},
        {"a restart kept while only the reset period changes",
         [](ServiceConfig& c) {
             c.failureActions.value.actions = {{SC_ACTION_RESTART, 60000}};
             c.failureActions.value.resetPeriod = 86400;
         },
         false,
         {ConfigPart::FailureActions},
         changeAndStart},
        {"the flag of stops with errors",
         [](ServiceConfig& c) { c.failureActionsOnNonCrashFailures.value = true; },
         false,
         {ConfigPart::FailureActionsFlag},
         change},
        {"every item, in the order they are written",
         [](ServiceConfig& c) {
             c.startType = SERVICE_AUTO_START;
             c.description.value = "new";
             c.delayedAutoStart.value = true;
             c.failureActions.value.actions = {{SC_ACTION_REBOOT, 1000}};
             c.failureActionsOnNonCrashFailures.value = true;
         },
         false,
         {ConfigPart::Base, ConfigPart::Description, ConfigPart::DelayedStart, ConfigPart::FailureActions,
          ConfigPart::FailureActionsFlag},
         change},
        // The DACL asks for WRITE_DAC and nothing to change the configuration;
        // READ_CONTROL reads it back.
        {"the security descriptor alone",
         [](ServiceConfig& c) { c.security.value = "D:(A;;GA;;;BA)"; },
         false,
         {ConfigPart::Security},
         WRITE_DAC | READ_CONTROL},
        {"the security descriptor with the display name",
         [](ServiceConfig& c) {
             c.displayName = "Other";
             c.security.value = "D:(A;;GA;;;BA)";
         },
         false,
         {ConfigPart::Base, ConfigPart::Security},
         change | WRITE_DAC | READ_CONTROL},
        {"a security descriptor the system does not keep",
         [](ServiceConfig& c) {
             c.security = {ItemState::NotSupported, ERROR_NOT_SUPPORTED, "D:(A;;GA;;;BA)"};
         },
         false,
         {},
         0},
    };
    const ServiceConfig current = Sample();
    Secret password;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Secret::Take(nullptr, &password));
    char text[] = "secret";
    Secret given;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Secret::Take(text, &given));
    for (const Case& c : cases) {
        ServiceConfig desired = current;
        c.change(desired);
        const std::vector<ConfigPart> parts = PartsToWrite(current, desired, c.password ? &given : &password);
        EXPECT_EQ(c.parts, parts) << c.what;
        EXPECT_EQ(c.access, WriteAccess(parts, current, desired)) << c.what;
    }
}

// A restart only in the actions as they were does not ask for the right to
// start: the write removes it.
TEST(ConfigWriteAccessTest, RemovingARestartNeedsNoRightToStart)
{
    ServiceConfig current = Sample();
    current.failureActions.value.actions = {{SC_ACTION_RESTART, 60000}};
    ServiceConfig desired = current;
    desired.failureActions.value.actions = {{SC_ACTION_NONE, 0}};
    std::vector<ConfigPart> parts = PartsToWrite(current, desired, nullptr);
    ASSERT_EQ(std::vector<ConfigPart>{ConfigPart::FailureActions}, parts);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_CHANGE_CONFIG), WriteAccess(parts, current, desired));
    // A restart kept in actions that are not written asks for nothing more either.
    desired = current;
    desired.displayName = "Other";
    EXPECT_EQ(static_cast<DWORD>(SERVICE_CHANGE_CONFIG),
              WriteAccess(PartsToWrite(current, desired, nullptr), current, desired));
    // Nor a change of the recovery command alone: the actions go as "no change".
    desired = current;
    desired.failureActions.value.command = "notify.exe";
    parts = PartsToWrite(current, desired, nullptr);
    ASSERT_EQ(std::vector<ConfigPart>{ConfigPart::FailureActions}, parts);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_CHANGE_CONFIG), WriteAccess(parts, current, desired));
}

} // namespace
