#include <gtest/gtest.h>
#include <algorithm>
#include <string>

#include "properties/PropertiesForm.h"

namespace
{

bool NoFile(const char*)
{
    return false;
}
// Every file in a folder below the root exists (so "C:\\Program.exe", where
// Windows looks first for "C:\\Program Files\\...", does not).
bool AnyProgramFile(const char* path)
{
    const std::string p = path;
    return std::count(p.begin(), p.end(), '\\') >= 2;
}

scm::ServiceConfig SampleConfig()
{
    scm::ServiceConfig config;
    config.serviceType = SERVICE_WIN32_OWN_PROCESS;
    config.startType = SERVICE_AUTO_START;
    config.errorControl = SERVICE_ERROR_NORMAL;
    config.binaryPath = "C:\\svc\\svc.exe -run";
    config.loadOrderGroup = "Net";
    config.dependencies = {"Alpha", "+Group"};
    config.account = ".\\bob";
    config.displayName = "Sample";
    config.description = {scm::ItemState::Read, 0, "Line one\nline two"};
    config.delayedAutoStart = {scm::ItemState::Read, 0, true};
    scm::FailureActions failure;
    failure.resetPeriod = 2 * 86400;
    failure.rebootMessage = "going down";
    failure.command = "\"C:\\Program Files\\n.exe\" -x";
    failure.actions = {{SC_ACTION_RESTART, 5 * 60000}, {SC_ACTION_RUN_COMMAND, 5 * 60000}};
    config.failureActions = {scm::ItemState::Read, 0, failure};
    config.failureActionsOnNonCrashFailures = {scm::ItemState::Read, 0, true};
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
    EXPECT_EQ(static_cast<int>(scm::AccountKind::Named), static_cast<int>(form.account));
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
    scm::ServiceConfig config = SampleConfig();
    config.account = "LocalSystem";
    config.serviceType = SERVICE_WIN32_SHARE_PROCESS | SERVICE_INTERACTIVE_PROCESS;
    config.delayedAutoStart = {scm::ItemState::NotSupported, ERROR_INVALID_LEVEL, false};
    config.failureActions = {scm::ItemState::NotSupported, ERROR_INVALID_LEVEL, scm::FailureActions()};
    config.failureActionsOnNonCrashFailures = {scm::ItemState::NotSupported, ERROR_INVALID_LEVEL, false};
    const PropertiesForm form = FormFromConfig(config);
    EXPECT_EQ(1, form.typeIndex);
    EXPECT_TRUE(form.interactive);
    EXPECT_EQ(2, form.startIndex); // plain Automatic
    EXPECT_EQ(static_cast<int>(scm::AccountKind::LocalSystem), static_cast<int>(form.account));
    EXPECT_EQ("", form.accountName);
    EXPECT_EQ(0, form.actions[0]);
    EXPECT_EQ(0, form.actions[2]);
    EXPECT_EQ("0", form.resetDays);
    EXPECT_EQ("1", form.restartMinutes);
}

TEST(PropertiesFormTest, AnUntouchedFormAsksForNoChange)
{
    const scm::ServiceConfig current = SampleConfig();
    const PropertiesForm form = FormFromConfig(current);
    const scm::ServiceConfig desired = DesiredConfig(current, form, form, 2, 5, AnyProgramFile);
    for (scm::ConfigPart part : {scm::ConfigPart::Base, scm::ConfigPart::Description, scm::ConfigPart::DelayedStart,
                                 scm::ConfigPart::FailureActions, scm::ConfigPart::FailureActionsFlag})
        EXPECT_FALSE(scm::PartChanged(part, current, desired)) << scm::ConfigPartName(part);
}

// One edit of the form at a time: the items it changes, and nothing else.
TEST(PropertiesFormTest, EachEditChangesOnlyItsOwnItem)
{
    using Edit = void (*)(PropertiesForm&);
    struct Case {
        const char* name;
        Edit edit;
        std::vector<scm::ConfigPart> changed;
        bool (*check)(const scm::ServiceConfig&);
    };
    const Case cases[] = {
        {"display name",
         [](PropertiesForm& f) { f.displayName = "New"; },
         {scm::ConfigPart::Base},
         [](const scm::ServiceConfig& c) { return c.displayName == "New"; }},
        {"path with a blank naming a file",
         [](PropertiesForm& f) { f.path = "C:\\Program Files\\svc.exe"; },
         {scm::ConfigPart::Base},
         [](const scm::ServiceConfig& c) { return c.binaryPath == "\"C:\\Program Files\\svc.exe\""; }},
        {"type and interactive",
         [](PropertiesForm& f) {
             f.typeIndex = 1;
             f.interactive = true;
         },
         {scm::ConfigPart::Base},
         [](const scm::ServiceConfig& c) { return c.serviceType == 0x120u; }},
        {"automatic without delay",
         [](PropertiesForm& f) { f.startIndex = 2; },
         {scm::ConfigPart::DelayedStart},
         [](const scm::ServiceConfig& c) { return c.startType == SERVICE_AUTO_START && !c.delayedAutoStart.value; }},
        {"manual",
         [](PropertiesForm& f) { f.startIndex = 4; },
         {scm::ConfigPart::Base, scm::ConfigPart::DelayedStart},
         [](const scm::ServiceConfig& c) { return c.startType == SERVICE_DEMAND_START; }},
        {"error control",
         [](PropertiesForm& f) { f.errorIndex = 3; },
         {scm::ConfigPart::Base},
         [](const scm::ServiceConfig& c) { return c.errorControl == SERVICE_ERROR_CRITICAL; }},
        {"network service",
         [](PropertiesForm& f) { f.account = scm::AccountKind::NetworkService; },
         {scm::ConfigPart::Base},
         [](const scm::ServiceConfig& c) { return c.account == "NT AUTHORITY\\NetworkService"; }},
        {"bare account name",
         [](PropertiesForm& f) { f.accountName = "carol"; },
         {scm::ConfigPart::Base},
         [](const scm::ServiceConfig& c) { return c.account == ".\\carol"; }},
        {"same account typed without its dot",
         [](PropertiesForm& f) { f.accountName = "bob"; },
         {},
         [](const scm::ServiceConfig& c) { return c.account == ".\\bob"; }},
        {"dependencies emptied",
         [](PropertiesForm& f) { f.dependencies.clear(); },
         {scm::ConfigPart::Base},
         [](const scm::ServiceConfig& c) { return c.dependencies.empty(); }},
        {"description",
         [](PropertiesForm& f) { f.description = ""; },
         {scm::ConfigPart::Description},
         [](const scm::ServiceConfig& c) { return c.description.value.empty(); }},
        {"first action",
         [](PropertiesForm& f) { f.actions[0] = 3; },
         {scm::ConfigPart::FailureActions},
         [](const scm::ServiceConfig& c) {
             const auto& a = c.failureActions.value.actions;
             return a.size() == 3 && a[0].type == SC_ACTION_REBOOT && a[0].delay == 7 * 60000 &&
                    a[2].type == SC_ACTION_RUN_COMMAND && c.failureActions.value.resetPeriod == 3 * 86400 &&
                    c.failureActions.value.rebootMessage == "going down";
         }},
        {"program",
         [](PropertiesForm& f) { f.program = "notify.exe"; },
         {scm::ConfigPart::FailureActions},
         [](const scm::ServiceConfig& c) { return c.failureActions.value.command == "notify.exe -x"; }},
        {"flag",
         [](PropertiesForm& f) { f.actionsOnNonCrashFailures = false; },
         {scm::ConfigPart::FailureActionsFlag},
         [](const scm::ServiceConfig& c) { return !c.failureActionsOnNonCrashFailures.value; }},
        {"SID type",
         [](PropertiesForm& f) { f.more.sidTypeIndex = 2; },
         {scm::ConfigPart::SidType},
         [](const scm::ServiceConfig& c) { return c.sidType.value == SERVICE_SID_TYPE_RESTRICTED; }},
        {"privileges typed in any case, with commas",
         [](PropertiesForm& f) { f.more.privileges = "SeChangeNotifyPrivilege, sebackupprivilege"; },
         {scm::ConfigPart::Privileges},
         [](const scm::ServiceConfig& c) {
             return c.requiredPrivileges.value ==
                    std::vector<std::string>{"SeChangeNotifyPrivilege", "SeBackupPrivilege"};
         }},
        {"the same privileges typed otherwise",
         [](PropertiesForm& f) { f.more.privileges = " sechangenotifyprivilege "; },
         {},
         [](const scm::ServiceConfig& c) { return c.requiredPrivileges.value.size() == 1; }},
        {"no privileges",
         [](PropertiesForm& f) { f.more.privileges = ""; },
         {scm::ConfigPart::Privileges},
         [](const scm::ServiceConfig& c) { return c.requiredPrivileges.value.empty(); }},
        {"preshutdown time",
         [](PropertiesForm& f) { f.more.preshutdownMs = "9000"; },
         {scm::ConfigPart::Preshutdown},
         [](const scm::ServiceConfig& c) { return c.preshutdownTimeout.value == 9000; }},
        {"the same preshutdown time with a zero before it",
         [](PropertiesForm& f) { f.more.preshutdownMs = "0180000"; },
         {},
         [](const scm::ServiceConfig& c) { return c.preshutdownTimeout.value == 180000; }},
        {"a trigger added on a line of its own",
         [](PropertiesForm& f) { f.more.triggers += "\r\nstop/portclose/5001;TCP"; },
         {scm::ConfigPart::Triggers},
         [](const scm::ServiceConfig& c) {
             return c.triggers.value.size() == 2 &&
                    c.triggers.value[1].type == SERVICE_TRIGGER_TYPE_FIREWALL_PORT_EVENT;
         }},
        {"the same trigger with blank lines and blanks around it",
         [](PropertiesForm& f) { f.more.triggers = "\r\n  start/networkon \r\n\r\n"; },
         {},
         [](const scm::ServiceConfig& c) { return c.triggers.value.size() == 1; }},
        {"no triggers",
         [](PropertiesForm& f) { f.more.triggers = "none"; },
         {scm::ConfigPart::Triggers},
         [](const scm::ServiceConfig& c) { return c.triggers.value.empty(); }},
    };
    scm::ServiceConfig current = SampleConfig();
    current.sidType = {scm::ItemState::Read, 0, SERVICE_SID_TYPE_NONE};
    current.requiredPrivileges = {scm::ItemState::Read, 0, {"SeChangeNotifyPrivilege"}};
    current.preshutdownTimeout = {scm::ItemState::Read, 0, 180000};
    std::string problem;
    ASSERT_TRUE(TriggerLines("start/networkon", &current.triggers.value, &problem)) << problem;
    current.triggers.state = scm::ItemState::Read;
    const PropertiesForm loaded = FormFromConfig(current);
    EXPECT_EQ("start/networkon", loaded.more.triggers);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesForm edited = loaded;
        c.edit(edited);
        // The form's recovery numbers, once checked, are 3 days and 7 minutes here.
        const scm::ServiceConfig desired = DesiredConfig(current, loaded, edited, 3, 7, AnyProgramFile);
        for (scm::ConfigPart part :
             {scm::ConfigPart::Base, scm::ConfigPart::Description, scm::ConfigPart::DelayedStart,
              scm::ConfigPart::FailureActions, scm::ConfigPart::FailureActionsFlag, scm::ConfigPart::SidType,
              scm::ConfigPart::Privileges, scm::ConfigPart::Preshutdown, scm::ConfigPart::Triggers}) {
            const bool expected = std::find(c.changed.begin(), c.changed.end(), part) != c.changed.end();
            EXPECT_EQ(expected, scm::PartChanged(part, current, desired)) << scm::ConfigPartName(part);
        }
        EXPECT_TRUE(c.check(desired));
    }
}

// The window's lines of triggers: one a line, in set's words, and a line that
// is none is refused with set's own problem.
TEST(PropertiesFormTest, TriggerLinesAreSetsWordsOneALine)
{
    std::vector<scm::ServiceTrigger> triggers;
    std::string problem;
    ASSERT_TRUE(TriggerLines("start/networkon\r\nstop/domainleave\r\n", &triggers, &problem)) << problem;
    EXPECT_EQ(2u, triggers.size());
    scm::ServiceConfig config = SampleConfig();
    config.triggers = {scm::ItemState::Read, 0, triggers};
    EXPECT_EQ("start/networkon\r\nstop/domainleave", FormFromConfig(config).more.triggers);
    for (const char* none : {"", " \r\n ", "none", "delete"}) {
        ASSERT_TRUE(TriggerLines(none, &triggers, &problem)) << none;
        EXPECT_TRUE(triggers.empty()) << none;
    }
    // The window's text is in the ANSI code page (Wine's 1252 here); a character
    // it lacks is shown escaped in the trigger's object, which reads back the same.
    ASSERT_TRUE(TriggerLines("start/namedpipe/M\xFCller", &triggers, &problem)) << problem;
    config.triggers.value = triggers;
    EXPECT_EQ("start/namedpipe/M\xFCller", FormFromConfig(config).more.triggers);
    std::vector<scm::ServiceTrigger> greek;
    ASSERT_TRUE(TriggerLines(R"({"action": "start", "type": "network_endpoint", "subtype": "named_pipe",)"
                             R"( "data": [{"string": "\u03a0"}]})",
                             &greek, &problem))
        << problem;
    config.triggers.value = greek;
    const std::string shown = FormFromConfig(config).more.triggers;
    EXPECT_EQ(R"({"action":"start","type":"network_endpoint","subtype":"named_pipe","data":[{"string":"\u03a0"}]})",
              shown);
    ASSERT_TRUE(TriggerLines(shown, &triggers, &problem)) << problem;
    EXPECT_TRUE(triggers == greek);
    EXPECT_FALSE(TriggerLines("start/networkon\r\nstart/weather", nullptr, &problem));
    EXPECT_EQ(0u, problem.find("\"weather\" is no trigger: device, custom,")) << problem;
}

TEST(PropertiesFormTest, UnsupportedItemsAreNeverAskedFor)
{
    scm::ServiceConfig current = SampleConfig();
    current.delayedAutoStart = {scm::ItemState::NotSupported, ERROR_INVALID_LEVEL, false};
    current.failureActions = {scm::ItemState::NotSupported, ERROR_INVALID_LEVEL, scm::FailureActions()};
    const PropertiesForm loaded = FormFromConfig(current);
    PropertiesForm edited = loaded;
    edited.startIndex = 4;
    edited.actions[0] = 1;
    const scm::ServiceConfig desired = DesiredConfig(current, loaded, edited, 1, 1, NoFile);
    EXPECT_TRUE(scm::PartChanged(scm::ConfigPart::Base, current, desired));
    EXPECT_FALSE(scm::PartChanged(scm::ConfigPart::DelayedStart, current, desired));
    EXPECT_FALSE(scm::PartChanged(scm::ConfigPart::FailureActions, current, desired));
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
    HostedForm form = SampleHostedForm();
    EXPECT_EQ("%ProgramFiles%\\web\\web.exe", form[hosted::kApplication]);
    EXPECT_EQ("C:\\web", form[hosted::kAppDirectory]);
    EXPECT_EQ("--port 80", form[hosted::kAppParameters]);
    EXPECT_EQ("C:\\web\\out.log", form[hosted::kAppStdout]);
    EXPECT_EQ("", form[hosted::kAppStderr]);
    EXPECT_EQ("Exit", form[hosted::kAppExit]);
    EXPECT_EQ("1500", form[hosted::kAppRestartDelay]);
    EXPECT_EQ(hosted::Values().size(), form.size()) << "every value, shown or not";
    HostedForm defaults = HostedFormFromSettings(hosted::StoredSettings());
    EXPECT_EQ("Restart", defaults[hosted::kAppExit]);
    EXPECT_EQ("0", defaults[hosted::kAppRestartDelay]);
}

// Which values a change holds, as text, so that a table can name them.
std::string Describe(const hosted::SettingsChange& change)
{
    std::string text;
    for (const auto& [value, written] : change.Entries())
        text += (text.empty() ? "" : ";") + std::string(value->name) + "=" + written;
    return text;
}

// Only what the user changed goes into the change; an emptied text is a change
// (it removes the value), the same number written otherwise is not.
TEST(PropertiesFormTest, TheHostedChangeHoldsOnlyTheChangedFields)
{
    struct Case {
        const char* name;
        void (*edit)(HostedForm&);
        const char* change;
    };
    const Case cases[] = {
        {"nothing", [](HostedForm&) {}, ""},
        {"same delay, other digits", [](HostedForm& f) { f[hosted::kAppRestartDelay] = "01500"; }, ""},
        {"same delay, blanks around", [](HostedForm& f) { f[hosted::kAppRestartDelay] = " 1500 "; }, ""},
        {"application", [](HostedForm& f) { f[hosted::kApplication] = "C:\\other.exe"; }, "Application=C:\\other.exe"},
        {"folder emptied", [](HostedForm& f) { f[hosted::kAppDirectory].clear(); }, "AppDirectory="},
        {"output files",
         [](HostedForm& f) {
             f[hosted::kAppStdout].clear();
             f[hosted::kAppStderr] = "C:\\err.log";
         },
         "AppStdout=;AppStderr=C:\\err.log"},
        {"arguments", [](HostedForm& f) { f[hosted::kAppParameters] = "--port 8080"; }, "AppParameters=--port 8080"},
        {"exit action", [](HostedForm& f) { f[hosted::kAppExit] = "Ignore"; }, "AppExit=Ignore"},
        {"no exit action picked", [](HostedForm& f) { f[hosted::kAppExit] = ""; }, ""},
        {"delay", [](HostedForm& f) { f[hosted::kAppRestartDelay] = "4294967295"; }, "AppRestartDelay=4294967295"},
        {"delay with a leading zero", [](HostedForm& f) { f[hosted::kAppRestartDelay] = "0250"; },
         "AppRestartDelay=250"},
        {"a value the window does not show", [](HostedForm& f) { f[hosted::kAppRotateBytes] = "4096"; },
         "AppRotateBytes=4096"},
    };
    const HostedForm loaded = SampleHostedForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostedForm edited = loaded;
        c.edit(edited);
        const hosted::SettingsChange change = HostedSettingsChange(loaded, edited);
        EXPECT_EQ(c.change, Describe(change));
        EXPECT_EQ(std::string(c.change).empty(), change.Empty());
    }
}

// After a write, each item the write did not do keeps what the user entered
// in it; every other field shows the form read again.
TEST(PropertiesFormTest, AReloadKeepsTheEntriesOfTheItemsNotWritten)
{
    using Edit = void (*)(PropertiesForm&);
    struct Case {
        const char* name;
        Edit edit;                          // what the user entered
        std::vector<scm::ConfigPart> wrote; // what the write did
        bool hostedWritten;
        bool kept; // whether the entry stays, or the reread shows
        bool (*shows)(const PropertiesForm&, bool kept);
    };
    const Case cases[] = {
        {"display name, base not written",
         [](PropertiesForm& f) { f.displayName = "Typed"; },
         {},
         true,
         true,
         [](const PropertiesForm& f, bool kept) { return f.displayName == (kept ? "Typed" : "Elsewhere"); }},
        {"display name, base written",
         [](PropertiesForm& f) { f.displayName = "Typed"; },
         {scm::ConfigPart::Base},
         true,
         false,
         [](const PropertiesForm& f, bool kept) { return f.displayName == (kept ? "Typed" : "Elsewhere"); }},
        {"account, base not written",
         [](PropertiesForm& f) {
             f.account = scm::AccountKind::Named;
             f.accountName = ".\\typed";
         },
         {scm::ConfigPart::Description},
         true,
         true,
         [](const PropertiesForm& f, bool kept) {
             return kept ? f.account == scm::AccountKind::Named && f.accountName == ".\\typed"
                         : f.account == scm::AccountKind::LocalService;
         }},
        {"start type, delayed start not written",
         [](PropertiesForm& f) { f.startIndex = 4; },
         {scm::ConfigPart::Base},
         true,
         true,
         [](const PropertiesForm& f, bool kept) { return f.startIndex == (kept ? 4 : 1); }},
        {"start type, both written",
         [](PropertiesForm& f) { f.startIndex = 4; },
         {scm::ConfigPart::Base, scm::ConfigPart::DelayedStart},
         true,
         false,
         [](const PropertiesForm& f, bool kept) { return f.startIndex == (kept ? 4 : 1); }},
        {"description, not written",
         [](PropertiesForm& f) { f.description = "typed"; },
         {scm::ConfigPart::Base},
         true,
         true,
         [](const PropertiesForm& f, bool kept) { return f.description == (kept ? "typed" : "elsewhere"); }},
        {"recovery, not written",
         [](PropertiesForm& f) {
             f.actions[1] = 3;
             f.program = "typed.exe";
         },
         {scm::ConfigPart::Base},
         true,
         true,
         [](const PropertiesForm& f, bool kept) {
             return kept ? f.actions[1] == 3 && f.program == "typed.exe" && f.resetDays == "2"
                         : f.actions[1] == 0 && f.program == "elsewhere.exe" && f.resetDays == "9";
         }},
        {"recovery, written",
         [](PropertiesForm& f) { f.program = "typed.exe"; },
         {scm::ConfigPart::FailureActions},
         true,
         false,
         [](const PropertiesForm& f, bool kept) { return f.program == (kept ? "typed.exe" : "elsewhere.exe"); }},
        {"flag, not written",
         [](PropertiesForm& f) { f.actionsOnNonCrashFailures = false; },
         {},
         true,
         true,
         [](const PropertiesForm& f, bool kept) { return f.actionsOnNonCrashFailures == !kept; }},
        {"hosted program, not written",
         [](PropertiesForm& f) { f.hosted[hosted::kApplication] = "C:\\typed.exe"; },
         {scm::ConfigPart::Base},
         false,
         true,
         [](const PropertiesForm& f, bool kept) {
             return f.hosted.at(hosted::kApplication) == (kept ? "C:\\typed.exe" : "C:\\elsewhere.exe") &&
                    f.hosted.at(hosted::kAppParameters) == "--changed-elsewhere";
         }},
        {"hosted exit action, not written",
         [](PropertiesForm& f) { f.hosted[hosted::kAppExit] = "Restart"; },
         {scm::ConfigPart::Base},
         false,
         true,
         [](const PropertiesForm& f, bool kept) {
             return f.hosted.at(hosted::kAppExit) == (kept ? "Restart" : "Exit");
         }},
        {"hosted exit action, written",
         [](PropertiesForm& f) { f.hosted[hosted::kAppExit] = "Restart"; },
         {},
         true,
         false,
         [](const PropertiesForm& f, bool kept) {
             return f.hosted.at(hosted::kAppExit) == (kept ? "Restart" : "Exit");
         }},
    };
    scm::ServiceConfig current = SampleConfig();
    PropertiesForm loaded = FormFromConfig(current);
    loaded.hosted = SampleHostedForm();
    // The same service as read again after the write, changed meanwhile by someone else.
    current.displayName = "Elsewhere";
    current.account = "NT AUTHORITY\\LocalService";
    current.startType = SERVICE_SYSTEM_START;
    current.description.value = "elsewhere";
    current.failureActions.value.actions.clear();
    current.failureActions.value.resetPeriod = 9 * 86400;
    current.failureActions.value.command = "elsewhere.exe";
    PropertiesForm reread = FormFromConfig(current);
    reread.hosted = SampleHostedForm();
    reread.hosted[hosted::kApplication] = "C:\\elsewhere.exe";
    reread.hosted[hosted::kAppParameters] = "--changed-elsewhere";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesForm entered = loaded;
        c.edit(entered);
        scm::WriteResult result;
        result.written = c.wrote;
        const PropertiesForm shown = KeepEntries(reread, loaded, entered, result, c.hostedWritten);
        EXPECT_TRUE(c.shows(shown, c.kept));
        EXPECT_EQ(reread.path, shown.path) << "a field the user left shows what is stored now";
        EXPECT_EQ(reread.hosted.at(hosted::kAppParameters), shown.hosted.at(hosted::kAppParameters));
    }
}

} // namespace
