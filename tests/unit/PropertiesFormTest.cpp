#include <gtest/gtest.h>
#include <algorithm>

#include "properties/PropertiesForm.h"

namespace
{

bool NoFile(const char*)
{
    return false;
}
bool AnyFile(const char*)
{
    return true;
}

ServiceConfig SampleConfig()
{
    ServiceConfig config;
    config.serviceType = SERVICE_WIN32_OWN_PROCESS;
    config.startType = SERVICE_AUTO_START;
    config.errorControl = SERVICE_ERROR_NORMAL;
    config.binaryPath = "C:\\svc\\svc.exe -run";
    config.loadOrderGroup = "Net";
    config.dependencies = {"Alpha", "+Group"};
    config.account = ".\\bob";
    config.displayName = "Sample";
    config.description = {ItemState::Read, 0, "Line one\nline two"};
    config.delayedAutoStart = {ItemState::Read, 0, true};
    FailureActions failure;
    failure.resetPeriod = 2 * 86400;
    failure.rebootMessage = "going down";
    failure.command = "\"C:\\Program Files\\n.exe\" -x";
    failure.actions = {{SC_ACTION_RESTART, 5 * 60000}, {SC_ACTION_RUN_COMMAND, 5 * 60000}};
    config.failureActions = {ItemState::Read, 0, failure};
    config.failureActionsOnNonCrashFailures = {ItemState::Read, 0, true};
    return config;
}

TEST(PropertiesFormTest, FormShowsTheConfigurationAsTheScmHoldsIt)
{
    const PropertiesForm form = FormFromConfig(SampleConfig());
    EXPECT_EQ("Sample", form.displayName);
    EXPECT_EQ("Line one\nline two", form.description);
    EXPECT_EQ("C:\\svc\\svc.exe -run", form.path);
    EXPECT_EQ(0, form.typeIndex);
    EXPECT_FALSE(form.interactive);
    EXPECT_EQ(3, form.startIndex); // Automatic (delayed start)
    EXPECT_EQ(1, form.errorIndex);
    EXPECT_EQ(static_cast<int>(AccountKind::Named), static_cast<int>(form.account));
    EXPECT_EQ(".\\bob", form.accountName);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "+Group"}), form.dependencies);
    // Past the SCM's two actions, the last one repeats.
    EXPECT_EQ(1, form.actions[0]);
    EXPECT_EQ(2, form.actions[1]);
    EXPECT_EQ(2, form.actions[2]);
    EXPECT_EQ("2", form.resetDays);
    EXPECT_EQ("5", form.restartMinutes);
    EXPECT_EQ("C:\\Program Files\\n.exe", form.program);
    EXPECT_EQ("-x", form.parameters);
    EXPECT_TRUE(form.actionsOnNonCrashFailures);
}

TEST(PropertiesFormTest, ItemsTheSystemLacksShowAsTheirDefaults)
{
    ServiceConfig config = SampleConfig();
    config.account = "LocalSystem";
    config.serviceType = SERVICE_WIN32_SHARE_PROCESS | SERVICE_INTERACTIVE_PROCESS;
    config.delayedAutoStart = {ItemState::NotSupported, ERROR_INVALID_LEVEL, false};
    config.failureActions = {ItemState::NotSupported, ERROR_INVALID_LEVEL, FailureActions()};
    config.failureActionsOnNonCrashFailures = {ItemState::NotSupported, ERROR_INVALID_LEVEL, false};
    const PropertiesForm form = FormFromConfig(config);
    EXPECT_EQ(1, form.typeIndex);
    EXPECT_TRUE(form.interactive);
    EXPECT_EQ(2, form.startIndex); // plain Automatic
    EXPECT_EQ(static_cast<int>(AccountKind::LocalSystem), static_cast<int>(form.account));
    EXPECT_EQ("", form.accountName);
    EXPECT_EQ(0, form.actions[0]);
    EXPECT_EQ(0, form.actions[2]);
    EXPECT_EQ("0", form.resetDays);
    EXPECT_EQ("1", form.restartMinutes);
}

TEST(PropertiesFormTest, AnUntouchedFormAsksForNoChange)
{
    const ServiceConfig current = SampleConfig();
    const PropertiesForm form = FormFromConfig(current);
    const ServiceConfig desired = DesiredConfig(current, form, form, 2, 5, AnyFile);
    for (ConfigPart part : {ConfigPart::Base, ConfigPart::Description, ConfigPart::DelayedStart,
                            ConfigPart::FailureActions, ConfigPart::FailureActionsFlag})
        EXPECT_FALSE(PartChanged(part, current, desired)) << ConfigPartName(part);
}

// One edit of the form at a time: the items it changes, and nothing else.
TEST(PropertiesFormTest, EachEditChangesOnlyItsOwnItem)
{
    using Edit = void (*)(PropertiesForm&);
    struct Case {
        const char* name;
        Edit edit;
        std::vector<ConfigPart> changed;
        bool (*check)(const ServiceConfig&);
    };
    const Case cases[] = {
        {"display name",
         [](PropertiesForm& f) { f.displayName = "New"; },
         {ConfigPart::Base},
         [](const ServiceConfig& c) { return c.displayName == "New"; }},
        {"path with a blank naming a file",
         [](PropertiesForm& f) { f.path = "C:\\Program Files\\svc.exe"; },
         {ConfigPart::Base},
         [](const ServiceConfig& c) { return c.binaryPath == "\"C:\\Program Files\\svc.exe\""; }},
        {"type and interactive",
         [](PropertiesForm& f) {
             f.typeIndex = 1;
             f.interactive = true;
         },
         {ConfigPart::Base},
         [](const ServiceConfig& c) { return c.serviceType == 0x120u; }},
        {"automatic without delay",
         [](PropertiesForm& f) { f.startIndex = 2; },
         {ConfigPart::DelayedStart},
         [](const ServiceConfig& c) { return c.startType == SERVICE_AUTO_START && !c.delayedAutoStart.value; }},
        {"manual",
         [](PropertiesForm& f) { f.startIndex = 4; },
         {ConfigPart::Base, ConfigPart::DelayedStart},
         [](const ServiceConfig& c) { return c.startType == SERVICE_DEMAND_START; }},
        {"error control",
         [](PropertiesForm& f) { f.errorIndex = 3; },
         {ConfigPart::Base},
         [](const ServiceConfig& c) { return c.errorControl == SERVICE_ERROR_CRITICAL; }},
        {"network service",
         [](PropertiesForm& f) { f.account = AccountKind::NetworkService; },
         {ConfigPart::Base},
         [](const ServiceConfig& c) { return c.account == "NT AUTHORITY\\NetworkService"; }},
        {"bare account name",
         [](PropertiesForm& f) { f.accountName = "carol"; },
         {ConfigPart::Base},
         [](const ServiceConfig& c) { return c.account == ".\\carol"; }},
        {"same account typed without its dot",
         [](PropertiesForm& f) { f.accountName = "bob"; },
         {},
         [](const ServiceConfig& c) { return c.account == ".\\bob"; }},
        {"dependencies emptied",
         [](PropertiesForm& f) { f.dependencies.clear(); },
         {ConfigPart::Base},
         [](const ServiceConfig& c) { return c.dependencies.empty(); }},
        {"description",
         [](PropertiesForm& f) { f.description = ""; },
         {ConfigPart::Description},
         [](const ServiceConfig& c) { return c.description.value.empty(); }},
        {"first action",
         [](PropertiesForm& f) { f.actions[0] = 3; },
         {ConfigPart::FailureActions},
         [](const ServiceConfig& c) {
             const auto& a = c.failureActions.value.actions;
             return a.size() == 3 && a[0].type == SC_ACTION_REBOOT && a[0].delay == 7 * 60000 &&
                    a[2].type == SC_ACTION_RUN_COMMAND && c.failureActions.value.resetPeriod == 3 * 86400 &&
                    c.failureActions.value.rebootMessage == "going down";
         }},
        {"program",
         [](PropertiesForm& f) { f.program = "notify.exe"; },
         {ConfigPart::FailureActions},
         [](const ServiceConfig& c) { return c.failureActions.value.command == "notify.exe -x"; }},
        {"flag",
         [](PropertiesForm& f) { f.actionsOnNonCrashFailures = false; },
         {ConfigPart::FailureActionsFlag},
         [](const ServiceConfig& c) { return !c.failureActionsOnNonCrashFailures.value; }},
    };
    const ServiceConfig current = SampleConfig();
    const PropertiesForm loaded = FormFromConfig(current);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesForm edited = loaded;
        c.edit(edited);
        // The form's recovery numbers, once checked, are 3 days and 7 minutes here.
        const ServiceConfig desired = DesiredConfig(current, loaded, edited, 3, 7, AnyFile);
        for (ConfigPart part : {ConfigPart::Base, ConfigPart::Description, ConfigPart::DelayedStart,
                                ConfigPart::FailureActions, ConfigPart::FailureActionsFlag}) {
            const bool expected = std::find(c.changed.begin(), c.changed.end(), part) != c.changed.end();
            EXPECT_EQ(expected, PartChanged(part, current, desired)) << ConfigPartName(part);
        }
        EXPECT_TRUE(c.check(desired));
    }
}

TEST(PropertiesFormTest, UnsupportedItemsAreNeverAskedFor)
{
    ServiceConfig current = SampleConfig();
    current.delayedAutoStart = {ItemState::NotSupported, ERROR_INVALID_LEVEL, false};
    current.failureActions = {ItemState::NotSupported, ERROR_INVALID_LEVEL, FailureActions()};
    const PropertiesForm loaded = FormFromConfig(current);
    PropertiesForm edited = loaded;
    edited.startIndex = 4;
    edited.actions[0] = 1;
    const ServiceConfig desired = DesiredConfig(current, loaded, edited, 1, 1, NoFile);
    EXPECT_TRUE(PartChanged(ConfigPart::Base, current, desired));
    EXPECT_FALSE(PartChanged(ConfigPart::DelayedStart, current, desired));
    EXPECT_FALSE(PartChanged(ConfigPart::FailureActions, current, desired));
}

HostedForm SampleHostedForm()
{
    hosted::StoredSettings stored;
    stored.application = "%ProgramFiles%\\web\\web.exe";
    stored.directory = "C:\\web";
    stored.parameters = "--port 80";
    stored.stdoutPath = "C:\\web\\out.log";
    stored.exit = hosted::ExitAction::Exit;
    stored.restartDelay = 1500;
    return HostedFormFromSettings(stored);
}

TEST(PropertiesFormTest, TheHostedGroupShowsTheSettingsAsStored)
{
    const HostedForm form = SampleHostedForm();
    EXPECT_EQ("%ProgramFiles%\\web\\web.exe", form.application);
    EXPECT_EQ("C:\\web", form.directory);
    EXPECT_EQ("--port 80", form.parameters);
    EXPECT_EQ("C:\\web\\out.log", form.stdoutPath);
    EXPECT_EQ("", form.stderrPath);
    EXPECT_EQ(2, form.exitIndex);
    EXPECT_EQ("1500", form.restartDelay);
    EXPECT_EQ(0, HostedFormFromSettings(hosted::StoredSettings()).exitIndex); // Restart
    EXPECT_EQ("0", HostedFormFromSettings(hosted::StoredSettings()).restartDelay);
}

// Only what the user changed goes into the change; an emptied text is a change
// (it removes the value), the same delay written otherwise is not.
TEST(PropertiesFormTest, TheHostedChangeHoldsOnlyTheChangedFields)
{
    struct Case {
        const char* name;
        void (*edit)(HostedForm&);
        DWORD delay; // as checked from the edited box
        bool (*check)(const hosted::SettingsChange&);
    };
    const Case cases[] = {
        {"nothing", [](HostedForm&) {}, 1500, [](const hosted::SettingsChange& c) { return IsEmptyChange(c); }},
        {"same delay, other digits", [](HostedForm& f) { f.restartDelay = "01500"; }, 1500,
         [](const hosted::SettingsChange& c) { return IsEmptyChange(c); }},
        {"application", [](HostedForm& f) { f.application = "C:\\other.exe"; }, 1500,
         [](const hosted::SettingsChange& c) {
             return c.application == std::string("C:\\other.exe") && !c.directory && !c.parameters && !c.stdoutPath &&
                    !c.stderrPath && !c.exit && !c.restartDelay && !c.rotateBytes;
         }},
        {"folder emptied", [](HostedForm& f) { f.directory.clear(); }, 1500,
         [](const hosted::SettingsChange& c) {
             return c.directory == std::string() && !c.application && !c.parameters && !c.restartDelay;
         }},
        {"output files",
         [](HostedForm& f) {
             f.stdoutPath.clear();
             f.stderrPath = "C:\\err.log";
         },
         1500,
         [](const hosted::SettingsChange& c) {
             return c.stdoutPath == std::string() && c.stderrPath == std::string("C:\\err.log") && !c.parameters;
         }},
        {"arguments", [](HostedForm& f) { f.parameters = "--port 8080"; }, 1500,
         [](const hosted::SettingsChange& c) { return c.parameters == std::string("--port 8080") && !c.exit; }},
        {"exit action", [](HostedForm& f) { f.exitIndex = 1; }, 1500,
         [](const hosted::SettingsChange& c) { return c.exit == hosted::ExitAction::Ignore && !c.restartDelay; }},
        {"no exit action picked", [](HostedForm& f) { f.exitIndex = -1; }, 1500,
         [](const hosted::SettingsChange& c) { return IsEmptyChange(c); }},
        {"delay", [](HostedForm& f) { f.restartDelay = "4294967295"; }, 0xFFFFFFFF,
         [](const hosted::SettingsChange& c) { return c.restartDelay == DWORD(0xFFFFFFFF) && !c.exit; }},
    };
    const HostedForm loaded = SampleHostedForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostedForm edited = loaded;
        c.edit(edited);
        EXPECT_TRUE(c.check(HostedSettingsChange(loaded, edited, c.delay)));
    }
}

TEST(PropertiesFormTest, AnUnfinishedHostedWriteKeepsOnlyTheUserEntries)
{
    const HostedForm loaded = SampleHostedForm();
    HostedForm entered = loaded;
    entered.application = "C:\\typed.exe";
    entered.exitIndex = 0;
    HostedForm reread = loaded;
    reread.parameters = "--changed-elsewhere";
    const HostedForm shown = KeepHostedEntries(reread, loaded, entered);
    EXPECT_EQ("C:\\typed.exe", shown.application);
    EXPECT_EQ(0, shown.exitIndex);
    EXPECT_EQ("--changed-elsewhere", shown.parameters) << "a field the user left shows what is stored now";
    EXPECT_EQ(loaded.restartDelay, shown.restartDelay);
}

} // namespace
