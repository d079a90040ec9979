// Which items a change writes, and the rights the service must be opened with
// for them: nothing to write opens nothing, and only a restart among the
// recovery actions written asks for the right to start.
#include <gtest/gtest.h>

#include <functional>

#include "services/scm/ServiceConfig.h"
#include "SampleConfig.h"

namespace
{

scm::ServiceConfig Sample()
{
    scm::ServiceConfig config = SampleConfig();
    config.security = {scm::ItemState::Read, 0, "D:(A;;GA;;;SY)"};
    return config;
}

TEST(ConfigWriteAccessTest, EachChangeWritesItsItemsWithTheRightsTheyNeed)
{
    struct Case {
        const char* what;
        std::function<void(scm::ServiceConfig&)> change;
        bool password;
        std::vector<scm::ConfigPart> parts;
        DWORD access;
    };
    const DWORD change = SERVICE_CHANGE_CONFIG;
    const DWORD changeAndStart = SERVICE_CHANGE_CONFIG | SERVICE_START;
    const Case cases[] = {
        {"nothing", [](scm::ServiceConfig&) {}, false, {}, 0},
        {"display name",
         [](scm::ServiceConfig& c) { c.displayName = "Other"; },
         false,
         {scm::ConfigPart::Base},
         change},
        {"a password alone", [](scm::ServiceConfig&) {}, true, {scm::ConfigPart::Base}, change},
        {"description",
         [](scm::ServiceConfig& c) { c.description.value = "new"; },
         false,
         {scm::ConfigPart::Description},
         change},
        {"a description the system cannot read",
         [](scm::ServiceConfig& c) {
             c.description.value = "new";
             c.description.state = scm::ItemState::NotSupported;
         },
         false,
         {},
         0},
        {"delayed start",
         [](scm::ServiceConfig& c) { c.delayedAutoStart.value = true; },
         false,
         {scm::ConfigPart::DelayedStart},
         change},
        {"recovery without a restart",
         [](scm::ServiceConfig& c) {
             c.failureActions.value.actions = {{SC_ACTION_RUN_COMMAND, 1000}};
         },
         false,
         {scm::ConfigPart::FailureActions},
         change},
        {"recovery with a restart",
         [](scm::ServiceConfig& c) {
             c.failureActions.value.actions = {{SC_ACTION_NONE, 0}, {SC_ACTION_RESTART, 60000}};
         },
         false,
         {scm::ConfigPart::FailureActions},
         changeAndStart},
        {"a restart kept while only the reset period changes",
         [](scm::ServiceConfig& c) {
             c.failureActions.value.actions = {{SC_ACTION_RESTART, 60000}};
             c.failureActions.value.resetPeriod = 86400;
         },
         false,
         {scm::ConfigPart::FailureActions},
         changeAndStart},
        {"the flag of stops with errors",
         [](scm::ServiceConfig& c) { c.failureActionsOnNonCrashFailures.value = true; },
         false,
         {scm::ConfigPart::FailureActionsFlag},
         change},
        {"every item, in the order they are written",
         [](scm::ServiceConfig& c) {
             c.startType = SERVICE_AUTO_START;
             c.description.value = "new";
             c.delayedAutoStart.value = true;
             c.failureActions.value.actions = {{SC_ACTION_REBOOT, 1000}};
             c.failureActionsOnNonCrashFailures.value = true;
         },
         false,
         {scm::ConfigPart::Base, scm::ConfigPart::Description, scm::ConfigPart::DelayedStart,
          scm::ConfigPart::FailureActions, scm::ConfigPart::FailureActionsFlag},
         change},
        // The DACL asks for WRITE_DAC and nothing to change the configuration;
        // READ_CONTROL reads it back.
        {"the security descriptor alone",
         [](scm::ServiceConfig& c) { c.security.value = "D:(A;;GA;;;BA)"; },
         false,
         {scm::ConfigPart::Security},
         WRITE_DAC | READ_CONTROL},
        {"the security descriptor with the display name",
         [](scm::ServiceConfig& c) {
             c.displayName = "Other";
             c.security.value = "D:(A;;GA;;;BA)";
         },
         false,
         {scm::ConfigPart::Base, scm::ConfigPart::Security},
         change | WRITE_DAC | READ_CONTROL},
        {"a security descriptor the system does not keep",
         [](scm::ServiceConfig& c) {
             c.security = {scm::ItemState::NotSupported, ERROR_NOT_SUPPORTED, "D:(A;;GA;;;BA)"};
         },
         false,
         {},
         0},
    };
    const scm::ServiceConfig current = Sample();
    scm::Secret password;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::Secret::Take(nullptr, &password));
    char text[] = "secret";
    scm::Secret given;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::Secret::Take(text, &given));
    for (const Case& c : cases) {
        scm::ServiceConfig desired = current;
        c.change(desired);
        const std::vector<scm::ConfigPart> parts = scm::PartsToWrite(current, desired, c.password ? &given : &password);
        EXPECT_EQ(c.parts, parts) << c.what;
        EXPECT_EQ(c.access, scm::WriteAccess(parts, current, desired)) << c.what;
    }
}

// A restart only in the actions as they were does not ask for the right to
// start: the write removes it.
TEST(ConfigWriteAccessTest, RemovingARestartNeedsNoRightToStart)
{
    scm::ServiceConfig current = Sample();
    current.failureActions.value.actions = {{SC_ACTION_RESTART, 60000}};
    scm::ServiceConfig desired = current;
    desired.failureActions.value.actions = {{SC_ACTION_NONE, 0}};
    std::vector<scm::ConfigPart> parts = scm::PartsToWrite(current, desired, nullptr);
    ASSERT_EQ(std::vector<scm::ConfigPart>{scm::ConfigPart::FailureActions}, parts);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_CHANGE_CONFIG), scm::WriteAccess(parts, current, desired));
    // A restart kept in actions that are not written asks for nothing more either.
    desired = current;
    desired.displayName = "Other";
    EXPECT_EQ(static_cast<DWORD>(SERVICE_CHANGE_CONFIG),
              scm::WriteAccess(scm::PartsToWrite(current, desired, nullptr), current, desired));
    // Nor a change of the recovery command alone: the actions go as "no change".
    desired = current;
    desired.failureActions.value.command = "notify.exe";
    parts = scm::PartsToWrite(current, desired, nullptr);
    ASSERT_EQ(std::vector<scm::ConfigPart>{scm::ConfigPart::FailureActions}, parts);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_CHANGE_CONFIG), scm::WriteAccess(parts, current, desired));
}

} // namespace
