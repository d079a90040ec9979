// The services file's rules: what it reads, what it refuses and how it names
// the place, and what an entry changes of a service as read.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/manifest/Manifest.h"
#include "services/settings/RecoveryWords.h"
#include "services/manifest/ManifestPlan.h"

namespace
{
using manifest::Entry;
using manifest::HostedValue;

std::vector<Entry> ParseOk(const std::string& text)
{
    std::vector<Entry> entries;
    manifest::Error error;
    EXPECT_TRUE(manifest::Parse(text, &entries, &error)) << error.message;
    return entries;
}

std::string File(const std::string& services)
{
    return "{\"korvald\": 1, \"services\": [" + services + "]}";
}

struct RefusalRow {
    std::string text;
    DWORD code;
    std::string message; // the whole line
};

TEST(ManifestParse, RefusesEachProblemWithOneLineNamingItsPlace)
{
    const RefusalRow rows[] = {
        {"{\"korvald\": 1,\n  \"services\": [x]}", ERROR_INVALID_DATA, "Not JSON at line 2, column 16."},
        {"", ERROR_INVALID_DATA, "Not JSON at line 1, column 1."},
        {"{\"korvald\": 1, \"services\": []", ERROR_INVALID_DATA, "Not JSON at line 1, column 30."},
        {"[]", ERROR_INVALID_PARAMETER, "The file is one object: {\"korvald\": 1, \"services\": [...]}."},
        {"{\"korvald\": 2, \"services\": []}", ERROR_INVALID_PARAMETER,
         "Key korvald: this korvaldc reads files of version 1."},
        {"{\"services\": []}", ERROR_INVALID_PARAMETER, "Key korvald: this korvaldc reads files of version 1."},
        {"{\"korvald\": 1}", ERROR_INVALID_PARAMETER, "Key services: takes an array of entries."},
        {"{\"korvald\": 1, \"services\": [], \"more\": 0}", ERROR_INVALID_PARAMETER, "Key more: unknown key."},
        // A line end or another control character in a key or name stays out of the line.
        {"{\"korvald\": 1, \"services\": [], \"mo\\nre\\u0001\": 0}", ERROR_INVALID_PARAMETER,
         "Key mo\\nre\\u0001: unknown key."},
        {File("{\"name\": \"A\\tB\", \"col\\r\\nour\": 1}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A\\tB), key col\\r\\nour: unknown key."},
        {File("3"), ERROR_INVALID_PARAMETER, "Entry 1: an entry is an object."},
        {File("{}"), ERROR_INVALID_PARAMETER, "Entry 1, key name: every entry needs a name, a text."},
        {File("{\"name\": \"\"}"), ERROR_INVALID_PARAMETER, "Entry 1, key name: every entry needs a name, a text."},
        {File("{\"name\": \"A\"}, {\"name\": \"B\", \"colour\": 1}"), ERROR_INVALID_PARAMETER,
         "Entry 2 (B), key colour: unknown key."},
        {File("{\"name\": \"A\"}, {\"name\": \"a\"}"), ERROR_INVALID_PARAMETER,
         "Entry 2 (a), key name: the service is named by an earlier entry too."},
        {File("{\"name\": \"A\", \"start\": \"soon\"}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key start: takes boot, system, auto, delayed, demand or disabled."},
        {File("{\"name\": \"A\", \"type\": 16}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key type: takes own, shared, driver or filesystem."},
        {File("{\"name\": \"A\", \"error\": \"loud\"}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key error: takes ignore, normal, severe or critical."},
        {File("{\"name\": \"A\", \"interactive\": \"yes\"}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key interactive: takes true or false."},
        {File("{\"name\": \"A\", \"display\": null}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key display: takes a text."},
        {File("{\"name\": \"A\", \"state\": \"gone\"}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key state: takes present or absent."},
        {File("{\"name\": \"A\", \"state\": \"absent\", \"start\": \"auto\"}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key start: an absent service takes only name and state."},
        {File("{\"name\": \"A\", \"dependents\": []}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key dependents: is read from the machine: set depends_on of the services that depend on "
         "this one."},
        {File("{\"name\": \"A\", \"depends_on\": [\"B\", 3]}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key depends_on: takes an array of texts."},
        {File("{\"name\": \"A\", \"depends_on\": [\"+\"]}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key depends_on: a dependency needs a name."},
        {File("{\"name\": \"A\", \"password_env\": \"\"}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key password_env: takes the name of an environment variable, or null."},
        {File("{\"name\": \"A\", \"running\": \"yes\"}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key running: takes true or false."},
        {File("{\"name\": \"A\", \"hosted\": {\"$x\": 1}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.$x: a name beginning with $ is written with two."},
        {File("{\"name\": \"A\", \"hosted\": {\"Q\": {\"$qword\": -1}}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.Q: $qword takes a whole number from 0 to 18446744073709551615."},
        {File("{\"name\": \"A\", \"hosted\": {\"B\": {\"$binary\": \"0g\"}}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.B: $binary takes its bytes as pairs of hexadecimal digits."},
        {File("{\"name\": \"A\", \"hosted\": {\"B\": {\"$binary\": \"00\", \"$type\": 1}}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.B.$type: a string type is written as a text, $sz, $expand_sz or an array."},
        {File("{\"name\": \"A\", \"hosted\": {\"B\": {\"$sz\": \"a\", \"$qword\": 1}}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.B: takes one of {\"$sz\": TEXT}, {\"$expand_sz\": TEXT}, {\"$qword\": NUMBER}, "
         "{\"$binary\": HEX, \"$type\": N} or {\"$value\": ..., \"$subkey\": {...}}."},
        {File("{\"name\": \"A\", \"hosted\": {\"E\": {\"$value\": {\"S\": \"x\"}, \"$subkey\": {}}}}"),
         ERROR_INVALID_PARAMETER, "Entry 1 (A), key hosted.E.$value: takes a value: the subkey is $subkey."},
        {File("{\"name\": \"A\", \"hosted\": {\"AppRestartDelay\": -1}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.AppRestartDelay: takes a whole number from 0 to 4294967295."},
        {File("{\"name\": \"A\", \"hosted\": {\"AppRestartDelay\": 4294967296}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.AppRestartDelay: takes a whole number from 0 to 4294967295."},
        {File("{\"name\": \"A\", \"hosted\": {\"AppExit\": {\"Default\": true}}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.AppExit.Default: takes a text, a number, an array of texts, an object or null."},
        {File("{\"name\": \"A\", \"hosted\": {\"AppX\": true}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.AppX: takes a text, a number, an array of texts, an object or null."},
        {File("{\"name\": \"A\", \"hosted\": {\"AppX\": 1, \"appx\": 2}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key hosted.appx: named twice."},
        {File("{\"name\": \"A\", \"recovery\": {\"actions\": [{\"delay_ms\": 5}]}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key recovery.actions.action: every action needs one: none, restart, run or reboot."},
        {File("{\"name\": \"A\", \"recovery\": {\"actions\": [{\"action\": \"wait\"}]}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key recovery.actions.action: takes none, restart, run or reboot."},
        {File("{\"name\": \"A\", \"recovery\": {\"actions\": [{\"action\": \"restart\", \"delay_ms\": 4294967295}]}}"),
         ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key recovery.actions.delay_ms: takes a whole number from 0 to " +
             std::to_string(settings::kMaxRecoveryDelayMs) + "."},
        {File("{\"name\": \"A\", \"recovery\": {\"later\": 1}}"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key recovery.later: unknown key."},
        {std::string(40, '[') + std::string(40, ']'), ERROR_INVALID_PARAMETER,
         "The file nests arrays and objects deeper than 32."},
    };
    for (const RefusalRow& row : rows) {
        std::vector<Entry> entries(1);
        manifest::Error error;
        EXPECT_FALSE(manifest::Parse(row.text, &entries, &error)) << row.text;
        EXPECT_EQ(row.code, error.code) << row.text;
        EXPECT_EQ(row.message, error.message) << row.text;
        EXPECT_EQ(1u, entries.size()) << "a refused file gives no entries: " << row.text;
    }
}

TEST(ManifestParse, ReadsEveryKeyAndLeavesOutWhatTheFileLeavesOut)
{
    const std::vector<Entry> entries = ParseOk("\xEF\xBB\xBF" + File(R"({"name": "Web", "display": "Web server",
        "description": null, "path": "C:\\web.exe", "type": "shared", "interactive": true, "start": "delayed",
        "error": "severe", "group": "G", "account": "svc", "password_env": "WEB_PW", "depends_on": ["Db", "+G2"],
        "recovery": {"actions": [{"action": "restart", "delay_ms": 5000}, {"action": "run", "delay_ms": 0}],
                     "reset_seconds": 4294967295, "command": "c.cmd", "on_non_crash_failures": true}},
        {"name": "Old", "state": "absent"},
        {"name": "Bare", "password_env": null,
         "hosted": {"AppExit": {"Default": "Restart", "3": null}, "AppStdout": null, "AppRestartDelay": 10,
                    "AppEnvironmentExtra": ["A=1"]}})"));
    ASSERT_EQ(3u, entries.size());
    const Entry& web = entries[0];
    EXPECT_EQ("Web", web.name);
    EXPECT_FALSE(web.absent);
    EXPECT_EQ("Web server", web.display.value());
    EXPECT_EQ("", web.description.value());
    EXPECT_EQ(DWORD(SERVICE_WIN32_SHARE_PROCESS), web.type.value());
    EXPECT_TRUE(web.interactive.value());
    EXPECT_EQ(DWORD(SERVICE_AUTO_START), web.start.value());
    EXPECT_TRUE(web.delayed);
    EXPECT_EQ(DWORD(SERVICE_ERROR_SEVERE), web.error.value());
    EXPECT_EQ("WEB_PW", web.passwordEnv.value());
    EXPECT_EQ((std::vector<std::string>{"Db", "+G2"}), web.dependsOn.value());
    const manifest::Recovery& recovery = web.recovery.value();
    ASSERT_EQ(2u, recovery.actions->size());
    EXPECT_EQ(DWORD(SC_ACTION_RESTART), (*recovery.actions)[0].type);
    EXPECT_EQ(5000u, (*recovery.actions)[0].delayMs);
    EXPECT_EQ(DWORD(SC_ACTION_RUN_COMMAND), (*recovery.actions)[1].type);
    EXPECT_EQ(INFINITE, recovery.resetSeconds.value());
    EXPECT_FALSE(recovery.rebootMessage);
    EXPECT_TRUE(recovery.onNonCrashFailures.value());

    EXPECT_TRUE(entries[1].absent);
    const Entry& bare = entries[2];
    EXPECT_FALSE(bare.display || bare.description || bare.path || bare.type || bare.start || bare.account);
    EXPECT_TRUE(bare.passwordEnvGiven);
    EXPECT_FALSE(bare.passwordEnv);
    const std::vector<HostedValue>& hosted = bare.hosted.value();
    ASSERT_EQ(4u, hosted.size());
    EXPECT_EQ("AppExit", hosted[0].name);
    EXPECT_EQ(HostedValue::Kind::Subkey, hosted[0].kind);
    ASSERT_EQ(2u, hosted[0].subkey.size());
    EXPECT_EQ("", hosted[0].subkey[0].name) << "Default is the key's default value";
    EXPECT_EQ(HostedValue::Kind::Text, hosted[0].subkey[0].kind);
    EXPECT_EQ("Restart", hosted[0].subkey[0].text);
    EXPECT_EQ(HostedValue::Kind::Remove, hosted[0].subkey[1].kind);
    EXPECT_EQ(HostedValue::Kind::Remove, hosted[1].kind);
    EXPECT_EQ(HostedValue::Kind::Number, hosted[2].kind);
    EXPECT_EQ(10u, hosted[2].number);
    EXPECT_EQ(HostedValue::Kind::List, hosted[3].kind);
}

TEST(ManifestWrite, WhatItWritesReadsBackTheSame)
{
    const std::string text = File(R"({"name": "Web", "display": "W", "description": "d", "path": "C:\\w.exe",
        "type": "own", "interactive": false, "start": "auto", "error": "normal", "group": "", "account":
        ".\\svc", "password_env": null, "depends_on": ["+G"], "recovery": {"actions": [{"action": "reboot",
        "delay_ms": 1}], "reset_seconds": 60, "command": "", "reboot_message": "bye"}}, {"name": "Gone",
        "state": "absent"}, {"name": "H", "hosted": {"Application": "%SystemRoot%\\x.exe", "AppExit":
        {"Default": "Exit"}, "AppThrottle": 0, "AppEnvironmentExtra": []}})");
    const std::vector<Entry> entries = ParseOk(text);
    const std::string written = manifest::Write(entries);
    EXPECT_EQ(written, manifest::Write(ParseOk(written)));
    const std::vector<Entry> again = ParseOk(written);
    ASSERT_EQ(3u, again.size());
    EXPECT_EQ(".\\svc", again[0].account.value());
    EXPECT_EQ("bye", again[0].recovery->rebootMessage.value());
    EXPECT_EQ(DWORD(SC_ACTION_REBOOT), (*again[0].recovery->actions)[0].type);
    EXPECT_TRUE(again[1].absent);
    EXPECT_EQ("%SystemRoot%\\x.exe", (*again[2].hosted)[0].text) << "written as stored, unexpanded";
    EXPECT_NE(std::string::npos, written.find("\"AppExit\": {\n          \"Default\": \"Exit\"")) << written;
}

struct PlaceRow {
    const char* text;
    size_t offset;
    size_t line;
    size_t column;
};

TEST(ManifestParse, LineAndColumnOfAnOffset)
{
    const PlaceRow rows[] = {
        {"", 0, 1, 1},         {"abc", 2, 1, 3}, {"a\nb", 2, 2, 1},   {"a\nbc\nd", 4, 2, 3},
        {"a\n\n\nb", 5, 4, 2}, {"ab", 99, 1, 3}, {"a\r\nb", 3, 2, 1},
    };
    for (const PlaceRow& row : rows) {
        const auto place = manifest::LineAndColumn(row.text, row.offset);
        EXPECT_EQ(row.line, place.first) << row.text << " at " << row.offset;
        EXPECT_EQ(row.column, place.second) << row.text << " at " << row.offset;
    }
}

TEST(ManifestPlan, AccountsThatNeedAPassword)
{
    const std::pair<const char*, bool> rows[] = {
        {"LocalSystem", false},
        {"", false},
        {"NT AUTHORITY\\LocalService", false},
        {"nt authority\\networkservice", false},
        {"NT SERVICE\\Web", false},
        {"nt service\\Web", false},
        {"DOMAIN\\gmsa$", false},
        {".\\svc", true},
        {"DOMAIN\\user", true},
        {"user@example.com", true},
        {"NT SERVICEX\\Web", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, manifest::AccountNeedsPassword(row.first)) << row.first;
}

scm::ServiceConfig Machine()
{
    scm::ServiceConfig config;
    config.serviceType = SERVICE_WIN32_OWN_PROCESS;
    config.startType = SERVICE_DEMAND_START;
    config.errorControl = SERVICE_ERROR_NORMAL;
    config.binaryPath = "C:\\svc.exe";
    config.account = "LocalSystem";
    config.displayName = "Svc";
    config.dependencies = {"Db"};
    config.description.state = scm::ItemState::Read;
    config.description.value = "text";
    // As Wine answers: no delayed flag, no recovery.
    config.delayedAutoStart.state = scm::ItemState::NotSupported;
    config.failureActions.state = scm::ItemState::NotSupported;
    config.failureActionsOnNonCrashFailures.state = scm::ItemState::NotSupported;
    return config;
}

bool NoFile(const char*)
{
    return false;
}

struct DiffRow {
    std::string entry; // keys after the name
    std::vector<std::string> fields;
};

TEST(ManifestPlan, ChangedFieldsAreTheKeysThatDiffer)
{
    const DiffRow rows[] = {
        {"", {}},
        {R"("display": "Svc", "path": "C:\\svc.exe", "type": "own", "interactive": false, "start": "demand",
            "error": "normal", "group": "", "account": "LocalSystem", "depends_on": ["Db"], "description": "text")",
         {}},
        {R"("display": "Other")", {"display"}},
        {R"("description": null)", {"description"}},
        {R"("path": "C:\\other.exe")", {"path"}},
        {R"("type": "shared")", {"type"}},
        {R"("interactive": true)", {"interactive"}},
        {R"("type": "shared", "interactive": true)", {"type", "interactive"}},
        {R"("start": "auto")", {"start"}},
        {R"("error": "ignore", "group": "G")", {"error", "group"}},
        {R"("account": "localsystem")", {}},
        {R"("account": "svc")", {"account"}},
        {R"("depends_on": [])", {"depends_on"}},
        {R"("depends_on": ["Db", "+G"])", {"depends_on"}},
        // What this system cannot read never counts as changed.
        {R"("start": "delayed")", {"start"}},
        {R"("start": "demand", "recovery": {"actions": [{"action": "restart"}], "on_non_crash_failures": true})", {}},
    };
    for (const DiffRow& row : rows) {
        const std::string text = File("{\"name\": \"Svc\"" + (row.entry.empty() ? "" : ", " + row.entry) + "}");
        const std::vector<Entry> entries = ParseOk(text);
        ASSERT_EQ(1u, entries.size()) << text;
        const scm::ServiceConfig current = Machine();
        const scm::ServiceConfig desired = manifest::DesiredConfig(entries[0], current, NoFile);
        EXPECT_EQ(row.fields, manifest::ChangedFields(current, desired)) << row.entry;
    }
}

TEST(ManifestPlan, RecoveryCountsWhereTheSystemReadsIt)
{
    scm::ServiceConfig current = Machine();
    current.failureActions.state = scm::ItemState::Read;
    current.failureActions.value.resetPeriod = 60;
    current.failureActions.value.actions = {{SC_ACTION_RESTART, 1000}};
    current.failureActionsOnNonCrashFailures.state = scm::ItemState::Read;
    const std::pair<std::string, bool> rows[] = {
        {R"({"actions": [{"action": "restart", "delay_ms": 1000}], "reset_seconds": 60})", false},
        {R"({"reset_seconds": 60})", false},
        {R"({"actions": [{"action": "restart", "delay_ms": 2000}]})", true},
        {R"({"actions": []})", true},
        {R"({"reset_seconds": 61})", true},
        {R"({"command": "x"})", true},
        {R"({"reboot_message": "x"})", true},
        {R"({"on_non_crash_failures": false})", false},
        {R"({"on_non_crash_failures": true})", true},
    };
    for (const auto& row : rows) {
        const std::vector<Entry> entries = ParseOk(File("{\"name\": \"Svc\", \"recovery\": " + row.first + "}"));
        const scm::ServiceConfig desired = manifest::DesiredConfig(entries[0], current, NoFile);
        const std::vector<std::string> expected =
            row.second ? std::vector<std::string>{"recovery"} : std::vector<std::string>{};
        EXPECT_EQ(expected, manifest::ChangedFields(current, desired)) << row.first;
    }
}

// Without actions the SCM keeps no reset period (writing none clears it), so a
// file's period then compares as none: a second run finds nothing changed.
TEST(ManifestPlan, AResetPeriodWithoutActionsIsNone)
{
    scm::ServiceConfig current = Machine();
    current.failureActions.state = scm::ItemState::Read;
    current.failureActionsOnNonCrashFailures.state = scm::ItemState::Read;
    const std::pair<std::string, DWORD> rows[] = {
        {R"({"actions": [], "reset_seconds": 86400})", 0},
        {R"({"reset_seconds": 86400})", 0},
        {R"({"actions": [{"action": "none"}], "reset_seconds": 86400})", 86400},
    };
    for (const auto& row : rows) {
        const std::vector<Entry> entries = ParseOk(File("{\"name\": \"Svc\", \"recovery\": " + row.first + "}"));
        const scm::ServiceConfig desired = manifest::DesiredConfig(entries[0], current, NoFile);
        EXPECT_EQ(row.second, desired.failureActions.value.resetPeriod) << row.first;
        EXPECT_EQ(row.second != 0, !manifest::ChangedFields(current, desired).empty()) << row.first;
    }
}

HostedValue Text(const std::string& name, const std::string& text)
{
    HostedValue value;
    value.name = name;
    value.kind = HostedValue::Kind::Text;
    value.text = text;
    return value;
}

TEST(ManifestPlan, ChangedHostedValuesCompareByNameAndForm)
{
    HostedValue delay;
    delay.name = "AppRestartDelay";
    delay.kind = HostedValue::Kind::Number;
    delay.number = 10;
    HostedValue exit;
    exit.name = "AppExit";
    exit.kind = HostedValue::Kind::Subkey;
    exit.subkey = {Text("", "Restart"), Text("3", "Exit")};
    const std::vector<HostedValue> stored = {Text("Application", "C:\\a.exe"), delay, exit};

    const std::pair<std::string, std::vector<std::string>> rows[] = {
        {R"({"Application": "C:\\a.exe", "apprestartdelay": 10})", {}},
        {R"({"Application": "C:\\b.exe"})", {"hosted.Application"}},
        {R"({"AppRestartDelay": "10"})", {"hosted.AppRestartDelay"}},
        {R"({"AppRestartDelay": 11, "AppStdout": "o.log"})", {"hosted.AppRestartDelay", "hosted.AppStdout"}},
        {R"({"AppStdout": null})", {}},
        {R"({"AppRestartDelay": null})", {"hosted.AppRestartDelay"}},
        {R"({"AppExit": {"Default": "Restart"}})", {}},
        {R"({"AppExit": {"default": "Restart"}})", {"hosted.AppExit"}},
        {R"({"AppExit": {"3": null}})", {"hosted.AppExit"}},
        {R"({"AppExit": {"4": null}})", {}},
        {R"({"AppEnvironmentExtra": []})", {"hosted.AppEnvironmentExtra"}},
    };
    for (const auto& row : rows) {
        const std::vector<Entry> entries = ParseOk(File("{\"name\": \"H\", \"hosted\": " + row.first + "}"));
        EXPECT_EQ(row.second, manifest::ChangedHostedValues(*entries[0].hosted, stored)) << row.first;
    }
}

TEST(ManifestWrite, TypedAndNestedValuesReadBackAsTheyWereNeverAsSubkeys)
{
    Entry entry;
    entry.name = "N";
    entry.path = "C:\\nssm.exe";
    HostedValue qword;
    qword.name = "Big";
    qword.kind = HostedValue::Kind::Typed;
    qword.type = REG_QWORD;
    const unsigned long long big = 5000000000ULL;
    qword.data.assign(reinterpret_cast<const char*>(&big), sizeof(big));
    HostedValue binary = qword;
    binary.name = "Bytes";
    binary.type = REG_BINARY;
    binary.data = std::string("\x00\xff\x10", 3);
    HostedValue other = binary;
    other.name = "Odd";
    other.type = REG_DWORD_BIG_ENDIAN;
    HostedValue sz = Text("Plain", "x");
    sz.kind = HostedValue::Kind::Typed;
    sz.type = REG_SZ;
    // A value named as a typed form's key, in a subkey: written with a second "$".
    HostedValue pre = Text("$sz", "C:\\pre.cmd");
    HostedValue start;
    start.name = "Start";
    start.kind = HostedValue::Kind::Subkey;
    start.subkey = {pre, Text("", "default")};
    // AppEvents: a value (the former events file) and a subkey (the hooks).
    HostedValue events;
    events.name = "AppEvents";
    events.kind = HostedValue::Kind::Subkey;
    events.subkey = {start};
    events.sameName = {Text("AppEvents", "C:\\events.log")};
    entry.hosted = std::vector<HostedValue>{qword, binary, other, sz, events};
    entry.running = true;

    const std::string written = manifest::Write({entry});
    const nlohmann::json json = nlohmann::json::parse(written)["services"][0];
    EXPECT_EQ(5000000000ULL, json["hosted"]["Big"]["$qword"].get<unsigned long long>()) << written;
    EXPECT_EQ("00ff10", json["hosted"]["Bytes"]["$binary"]) << written;
    EXPECT_EQ(REG_DWORD_BIG_ENDIAN, json["hosted"]["Odd"]["$type"]) << written;
    EXPECT_EQ("x", json["hosted"]["Plain"]["$sz"]) << written;
    EXPECT_EQ("C:\\events.log", json["hosted"]["AppEvents"]["$value"]) << written;
    EXPECT_EQ("C:\\pre.cmd", json["hosted"]["AppEvents"]["$subkey"]["Start"]["$$sz"]) << written;
    EXPECT_EQ("default", json["hosted"]["AppEvents"]["$subkey"]["Start"]["Default"]) << written;
    EXPECT_EQ(true, json["running"]);

    const std::vector<Entry> again = ParseOk(written);
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ(written, manifest::Write(again));
    EXPECT_EQ("C:\\nssm.exe", again[0].path.value()) << "a path beside hosted: the program that reads them";
    const std::vector<HostedValue>& hosted = *again[0].hosted;
    ASSERT_EQ(5u, hosted.size());
    EXPECT_EQ(HostedValue::Kind::Typed, hosted[0].kind);
    EXPECT_EQ(DWORD(REG_QWORD), hosted[0].type);
    EXPECT_EQ(qword.data, hosted[0].data);
    EXPECT_EQ(binary.data, hosted[1].data);
    EXPECT_EQ(DWORD(REG_DWORD_BIG_ENDIAN), hosted[2].type);
    EXPECT_EQ(DWORD(REG_SZ), hosted[3].type);
    EXPECT_EQ("x", hosted[3].text);
    ASSERT_EQ(HostedValue::Kind::Subkey, hosted[4].kind);
    ASSERT_EQ(1u, hosted[4].sameName.size());
    EXPECT_EQ("AppEvents", hosted[4].sameName[0].name);
    EXPECT_EQ("C:\\events.log", hosted[4].sameName[0].text);
    ASSERT_EQ(1u, hosted[4].subkey.size());
    ASSERT_EQ(2u, hosted[4].subkey[0].subkey.size());
    EXPECT_EQ("$sz", hosted[4].subkey[0].subkey[0].name);
    EXPECT_EQ(HostedValue::Kind::Text, hosted[4].subkey[0].subkey[0].kind) << "a value, never a typed form";
    EXPECT_EQ("", hosted[4].subkey[0].subkey[1].name);
    EXPECT_EQ(true, again[0].running.value());
}

TEST(ManifestPlan, TypedValuesCompareByTypeAndBytes)
{
    HostedValue stored = Text("Log", "C:\\x.log");
    stored.type = REG_SZ;
    HostedValue big;
    big.name = "Big";
    big.kind = HostedValue::Kind::Typed;
    big.type = REG_QWORD;
    const unsigned long long five = 5;
    big.data.assign(reinterpret_cast<const char*>(&five), sizeof(five));
    HostedValue events;
    events.name = "AppEvents";
    events.kind = HostedValue::Kind::Subkey;
    events.subkey = {Text("Pre", "a.cmd")};
    events.sameName = {Text("AppEvents", "C:\\e.log")};
    const std::vector<HostedValue> held = {stored, big, events};
    const std::pair<std::string, std::vector<std::string>> rows[] = {
        {R"({"Log": "C:\\x.log", "Big": {"$qword": 5}})", {}},
        {R"({"Log": {"$sz": "C:\\x.log"}})", {}},
        {R"({"Log": {"$expand_sz": "C:\\x.log"}})", {"hosted.Log"}},
        {R"({"Big": {"$qword": 6}})", {"hosted.Big"}},
        {R"({"Big": {"$binary": "0500000000000000"}})", {"hosted.Big"}},
        {R"({"Big": {"$binary": "0500000000000000", "$type": 11}})", {}},
        {R"({"AppEvents": "C:\\e.log"})", {}},
        {R"({"AppEvents": {"Pre": "a.cmd"}})", {}},
        {R"({"AppEvents": {"$value": "C:\\f.log", "$subkey": {"Pre": "a.cmd"}}})", {"hosted.AppEvents"}},
        {R"({"AppEvents": {"Pre": null}})", {"hosted.AppEvents"}},
        {R"({"Log": 5})", {"hosted.Log"}},
    };
    for (const auto& row : rows) {
        const std::vector<Entry> entries = ParseOk(File("{\"name\": \"H\", \"hosted\": " + row.first + "}"));
        EXPECT_EQ(row.second, manifest::ChangedHostedValues(*entries[0].hosted, held)) << row.first;
    }
}

TEST(ManifestPlan, AnExportedEntryAppliedToItsOwnServiceChangesNothing)
{
    scm::ServiceConfig readable = Machine();
    readable.delayedAutoStart = {scm::ItemState::Read, 0, true};
    readable.startType = SERVICE_AUTO_START;
    readable.failureActions.state = scm::ItemState::Read;
    readable.failureActions.value = {INFINITE, "bye", "cmd", {{SC_ACTION_REBOOT, 5}}};
    readable.account = ".\\svc";
    const scm::ServiceConfig configs[] = {Machine(), readable};
    for (const scm::ServiceConfig& config : configs) {
        const Entry exported = manifest::EntryOf("Svc", config, false, std::nullopt);
        const std::string text = manifest::Write({exported});
        const std::vector<Entry> entries = ParseOk(text);
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(config.account == ".\\svc", entries[0].passwordEnvGiven) << text;
        const scm::ServiceConfig desired = manifest::DesiredConfig(entries[0], config, NoFile);
        EXPECT_EQ(std::vector<std::string>(), manifest::ChangedFields(config, desired)) << text;
    }
    // A hosted one leaves its path out.
    EXPECT_FALSE(manifest::EntryOf("Svc", Machine(), true, std::vector<HostedValue>()).path);
}

// "harden": true asks apply to harden the entry; it is no setting of the
// service, so an export never writes it, and it brings its own account.
TEST(ManifestParse, HardenIsAFlagThatTakesNoAccountAndIsNeverWritten)
{
    const std::vector<Entry> entries =
        ParseOk(File(R"({"name": "A", "harden": true}, {"name": "B", "harden": false}, {"name": "C"})"));
    ASSERT_EQ(3u, entries.size());
    EXPECT_TRUE(entries[0].harden);
    EXPECT_FALSE(entries[1].harden);
    EXPECT_FALSE(entries[2].harden);
    EXPECT_EQ(std::string::npos, manifest::Write(entries).find("harden"));

    const RefusalRow rows[] = {
        {File(R"({"name": "A", "harden": "yes"})"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key harden: takes true or false."},
        {File(R"({"name": "A", "harden": true, "account": "LocalSystem"})"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key account: harden gives the service an account of its own: it takes no account."},
        {File(R"({"name": "A", "state": "absent", "harden": true})"), ERROR_INVALID_PARAMETER,
         "Entry 1 (A), key harden: an absent service takes only name and state."},
    };
    for (const RefusalRow& row : rows) {
        std::vector<Entry> refused;
        manifest::Error error;
        EXPECT_FALSE(manifest::Parse(row.text, &refused, &error)) << row.text;
        EXPECT_EQ(row.code, error.code) << row.text;
        EXPECT_EQ(row.message, error.message) << row.text;
    }
}
} // namespace
