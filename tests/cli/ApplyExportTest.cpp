// korvaldc export and apply: a set of services exported, removed, applied and
// exported again; what a second run and --check do; bad files.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "base/Utf8.h"
#include "cli/Korvaldc.h"
#include "support/Files.h"
#include "support/Nssm.h"
#include "support/Registry.h"
#include "support/TestService.h"

namespace
{
using Json = nlohmann::ordered_json;

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";
const char kPasswordVariable[] = "KV_APPLY_PASSWORD";

// A file of the test's own under the build folder (Windows path).
std::string TempFile(const std::string& name)
{
    return support::BinDir() + "\\" + name + ".json";
}

cli::Run Apply(const std::string& text, std::vector<std::string> options = {})
{
    options.insert(options.begin(), {"apply", "-"});
    return cli::Korvaldc(options, cli::Input::Text, text);
}

cli::Run Export(std::vector<std::string> names)
{
    names.insert(names.begin(), "export");
    return cli::Korvaldc(names);
}

void WaitUntilGone(const std::string& name)
{
    // Wine deletes a service marked for deletion once its last handle closes.
    for (int i = 0; i < 200 && support::ServiceExists(name); ++i)
        Sleep(100);
    ASSERT_FALSE(support::ServiceExists(name)) << name;
}

Json EntryNamed(const Json& file, const std::string& name)
{
    for (const Json& entry : file["services"])
        if (entry["name"] == name)
            return entry;
    return Json();
}

// Every value under the service's key, for "nothing changed".
std::string Snapshot(const std::string& name)
{
    std::string text;
    for (const char* value : {"DisplayName", "Description", "ImagePath", "ObjectName", "Group"}) {
        std::string read;
        text += std::string(value) + "=" + (support::ReadString(name, value, read) ? read : "-") + ";";
    }
    for (const char* value : {"Type", "Start", "ErrorControl"}) {
        DWORD read = 0;
        text += std::string(value) + "=" + (support::ReadDword(name, value, read) ? std::to_string(read) : "-") + ";";
    }
    for (const std::string& entry : support::ReadMultiString(name, "DependOnService"))
        text += "depends=" + entry + ";";
    return text;
}

TEST(Export, RemovedAppliedAndExportedAgainGivesTheSameFile)
{
    support::ServiceCleanup cleanup;
    const std::string base = cleanup.Add(support::UniqueName("KvXb"));
    const std::string own = cleanup.Add(support::UniqueName("KvXo"));
    const std::string user = cleanup.Add(support::UniqueName("KvXu"));
    const std::string hosted = cleanup.Add(support::UniqueName("KvXh"));
    ASSERT_EQ(0u, cli::Korvaldc({"install", base, kSvchost}).exitCode);
    ASSERT_EQ(0u, cli::Korvaldc({"install", own, kSvchost + std::string(" -k kv"), "--display", "Own One",
                                 "--description", "Does things", "--depend", base, "--start", "disabled", "--error",
                                 "normal", "--account", "NT AUTHORITY\\LocalService", "--not-hosted"})
                      .exitCode);
    // A real local account: Wine's LSA grants the logon right to it alone.
    char userName[256] = {};
    DWORD userSize = sizeof(userName);
    ASSERT_TRUE(::GetUserNameA(userName, &userSize));
    const std::string account = std::string(".\\") + userName;
    const cli::Run made = cli::Korvaldc({"install", user, kSvchost, "--account", account, "--password-stdin"},
                                        cli::Input::Text, "first\n");
    ASSERT_EQ(0u, made.exitCode) << made.err;
    const cli::Run host =
        cli::Korvaldc({"host", hosted, support::BinDir() + "\\kv_console.exe", "--", "--interval", "50"});
    ASSERT_EQ(0u, host.exitCode) << host.err;
    ASSERT_EQ(0u, cli::Korvaldc({"set", hosted, "restart-delay", "750"}).exitCode);

    const cli::Run exported = Export({base, own, user, hosted});
    ASSERT_EQ(0u, exported.exitCode) << exported.err;
    EXPECT_EQ("", exported.err);
    const Json file = Json::parse(exported.out);
    EXPECT_EQ(1, file["korvald"]);
    ASSERT_EQ(4u, file["services"].size());
    const Json ownEntry = EntryNamed(file, own);
    EXPECT_EQ("Own One", ownEntry["display"]);
    EXPECT_EQ("Does things", ownEntry["description"]);
    EXPECT_EQ(kSvchost + std::string(" -k kv"), ownEntry["path"]);
    EXPECT_EQ("disabled", ownEntry["start"]);
    EXPECT_EQ("normal", ownEntry["error"]);
    EXPECT_EQ("NT AUTHORITY\\LocalService", ownEntry["account"]);
    EXPECT_EQ(Json::array({base}), ownEntry["depends_on"]);
    EXPECT_FALSE(ownEntry.contains("password_env")) << "a built-in account needs no password";
    // Wine answers 124 for the recovery actions: left out, not guessed.
    EXPECT_FALSE(ownEntry.contains("recovery"));
    const Json userEntry = EntryNamed(file, user);
    EXPECT_EQ(account, userEntry["account"]);
    EXPECT_TRUE(userEntry["password_env"].is_null()) << "passwords are never exported";
    const Json hostedEntry = EntryNamed(file, hosted);
    EXPECT_FALSE(hostedEntry.contains("path"));
    EXPECT_EQ(support::BinDir() + "\\kv_console.exe", hostedEntry["hosted"]["Application"]);
    EXPECT_EQ("--interval 50", hostedEntry["hosted"]["AppParameters"]);
    EXPECT_EQ(750, hostedEntry["hosted"]["AppRestartDelay"]);

    for (const std::string& name : {own, user, hosted, base}) {
        ASSERT_EQ(0u, cli::Korvaldc({"uninstall", name}).exitCode);
        WaitUntilGone(name);
    }

    // The password of the account comes from the variable the entry names.
    Json toApply = file;
    for (Json& entry : toApply["services"])
        if (entry["name"] == user)
            entry["password_env"] = kPasswordVariable;
    const cli::Run noPassword = Apply(toApply.dump());
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), noPassword.exitCode);
    EXPECT_EQ("", noPassword.out);
    EXPECT_NE(std::string::npos, noPassword.err.find("key password_env")) << noPassword.err;
    EXPECT_FALSE(support::ServiceExists(base)) << "a refused file changes nothing";

    ASSERT_TRUE(SetEnvironmentVariableA(kPasswordVariable, "second"));
    const cli::Run applied = Apply(toApply.dump());
    SetEnvironmentVariableA(kPasswordVariable, nullptr);
    ASSERT_EQ(0u, applied.exitCode) << applied.err;
    const std::vector<std::string> expected = {base + ": created", own + ": created", user + ": created",
                                               hosted + ": created"};
    EXPECT_EQ(expected, applied.OutLines());

    const cli::Run again = Export({base, own, user, hosted});
    ASSERT_EQ(0u, again.exitCode) << again.err;
    EXPECT_EQ(exported.out, again.out);

    const cli::Run second = Apply(toApply.dump(), {"--json"});
    ASSERT_EQ(0u, second.exitCode) << second.err;
    const Json report = Json::parse(second.out);
    EXPECT_EQ(false, report["changed"]);
    ASSERT_EQ(4u, report["services"].size());
    for (const Json& row : report["services"]) {
        EXPECT_EQ("unchanged", row["action"]) << row;
        EXPECT_EQ(Json::array(), row["fields"]) << row;
    }
    EXPECT_FALSE(report.contains("error"));
}

// Sets a value under the service's key through advapi32, as another program would.
void SetRawValue(const std::string& keyPath, const char* name, DWORD type, const std::string& data)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, support::ServiceKeyPath(keyPath).c_str(), 0, nullptr,
                                               0, KEY_SET_VALUE, nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                              static_cast<DWORD>(data.size())));
    ::RegCloseKey(key);
}

TEST(Export, EveryKindOfEntryExportedAppliedAndExportedAgainIsTheSameFile)
{
    ASSERT_EQ("", support::NssmMissing());
    support::ServiceCleanup cleanup;
    const std::string own = cleanup.Add(support::UniqueName("KvRo"));
    const std::string shared = cleanup.Add(support::UniqueName("KvRs"));
    const std::string hosted = cleanup.Add(support::UniqueName("KvRh"));
    const std::string batch = cleanup.Add(support::UniqueName("KvRb"));
    const std::string nssmName = support::UniqueName("KvRn");
    ASSERT_EQ(0u, cli::Korvaldc({"install", own, kSvchost + std::string(" -k own"), "--not-hosted"}).exitCode);
    ASSERT_EQ(
        0u, cli::Korvaldc({"install", shared, kSvchost + std::string(" -k shared"), "--type", "shared", "--not-hosted"})
                .exitCode);
    ASSERT_EQ(
        0u, cli::Korvaldc({"host", hosted, support::BinDir() + "\\kv_console.exe", "--", "--interval", "50"}).exitCode);
    ASSERT_EQ(0u, cli::Korvaldc({"set", hosted, "throttle", "2500"}).exitCode);
    support::UnixTempFolder folder;
    const std::string script = folder.File("run.bat");
    ASSERT_TRUE(support::WriteFileBytes(script, "@echo off\r\n"));
    ASSERT_EQ(0u, cli::Korvaldc({"host", batch, script, "first", "second word"}).exitCode);
    support::NssmService nssm(nssmName, support::BinDir() + "\\kv_console.exe", {"--interval", "50"});
    ASSERT_TRUE(nssm.installed());
    cleanup.Add(nssmName);
    ASSERT_TRUE(nssm.Set("AppThrottle", {"2000"}));
    // Its path as apply writes it: NSSM leaves the folder's blank unquoted.
    ASSERT_EQ(0u, cli::Korvaldc({"set", nssmName, "path", support::NssmPath()}).exitCode);
    const unsigned long long big = 5000000000ULL;
    SetRawValue(nssmName + "\\Parameters", "KvBig", REG_QWORD, std::string(reinterpret_cast<const char*>(&big), 8));
    SetRawValue(nssmName + "\\Parameters", "AppEvents", REG_EXPAND_SZ, std::string("C:\\events.log\0", 14));
    SetRawValue(nssmName + "\\Parameters\\AppEvents\\Start", "Pre", REG_EXPAND_SZ, std::string("C:\\pre.cmd\0", 11));
    SetRawValue(nssmName + "\\KorvaldHarden", "ObjectName", REG_SZ, std::string("LocalSystem\0", 12));

    const std::vector<std::string> names = {own, shared, hosted, batch, nssmName};
    const cli::Run exported = Export(names);
    ASSERT_EQ(0u, exported.exitCode) << exported.err;
    const Json file = Json::parse(exported.out);
    EXPECT_EQ("shared", EntryNamed(file, shared)["type"]);
    const Json nssmEntry = EntryNamed(file, nssmName);
    EXPECT_EQ("\"" + support::NssmPath() + "\"", nssmEntry["path"]);
    EXPECT_EQ(2000, nssmEntry["hosted"]["AppThrottle"]);
    EXPECT_EQ(5000000000ULL, nssmEntry["hosted"]["KvBig"]["$qword"].get<unsigned long long>());
    EXPECT_EQ("C:\\events.log", nssmEntry["hosted"]["AppEvents"]["$value"]);
    EXPECT_EQ("C:\\pre.cmd", nssmEntry["hosted"]["AppEvents"]["$subkey"]["Start"]["Pre"]["$expand_sz"]);
    EXPECT_EQ(std::string::npos, exported.out.find("KorvaldHarden"));
    EXPECT_EQ("%ComSpec%", EntryNamed(file, batch)["hosted"]["Application"]);
    EXPECT_FALSE(EntryNamed(file, own).contains("hosted"));

    for (const std::string& name : names) {
        support::DeleteService(name);
        WaitUntilGone(name);
    }
    const cli::Run applied = Apply(exported.out);
    ASSERT_EQ(0u, applied.exitCode) << applied.err;
    EXPECT_EQ(5u, applied.OutLines().size()) << applied.out;
    const cli::Run again = Export(names);
    ASSERT_EQ(0u, again.exitCode) << again.err;
    EXPECT_EQ(exported.out, again.out);
    const cli::Run second = Apply(exported.out);
    ASSERT_EQ(0u, second.exitCode) << second.err;
    for (const std::string& line : second.OutLines())
        EXPECT_NE(std::string::npos, line.find(": unchanged")) << line;
    // The NSSM entry is run by nssm.exe again, with its values.
    std::string imagePath;
    ASSERT_TRUE(support::ReadString(nssmName, "ImagePath", imagePath));
    EXPECT_EQ("\"" + support::NssmPath() + "\"", imagePath);
}

TEST(Export, AllListsEveryServiceButDriversAndRefusesAMissingOne)
{
    const cli::Run all = Export({"--all"});
    ASSERT_EQ(0u, all.exitCode) << all.err;
    const Json file = Json::parse(all.out);
    EXPECT_FALSE(file["services"].empty());
    for (const Json& entry : file["services"])
        EXPECT_TRUE(entry["type"] == "own" || entry["type"] == "shared" || entry["type"].is_null()) << entry;

    const std::string missing = support::UniqueName("KvXm");
    const cli::Run refused = Export({missing});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), refused.exitCode);
    EXPECT_EQ("", refused.out);
    EXPECT_EQ(1u, refused.ErrLines().size()) << refused.err;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), Export({}).exitCode);
}

TEST(Apply, ChangesOnlyWhatDiffersAndCheckReportsTheSameWithoutWriting)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvAc"));
    const std::string gone = cleanup.Add(support::UniqueName("KvAg"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    ASSERT_TRUE(support::CreateService(gone, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    const std::string text = "{\"korvald\": 1, \"services\": [{\"name\": \"" + name +
                             "\", \"display\": \"Changed\", \"start\": \"disabled\", \"error\": \"ignore\", "
                             "\"group\": \"KvGroup\"}, {\"name\": \"" +
                             gone + "\", \"state\": \"absent\"}]}";
    const std::string before = Snapshot(name);

    const cli::Run check = Apply(text, {"--check"});
    ASSERT_EQ(0u, check.exitCode) << check.err;
    const std::vector<std::string> lines = {name + ": changed: display, start, group", gone + ": removed"};
    EXPECT_EQ(lines, check.OutLines());
    EXPECT_EQ(before, Snapshot(name));
    EXPECT_TRUE(support::ServiceExists(gone));

    const cli::Run checkJson = Apply(text, {"--check", "--json"});
    ASSERT_EQ(0u, checkJson.exitCode) << checkJson.err;
    const Json planned = Json::parse(checkJson.out);
    EXPECT_EQ(before, Snapshot(name));

    // Through a file, as a script gives it.
    const std::string path = TempFile(name);
    ASSERT_TRUE(support::WriteFileBytes(path, text));
    const cli::Run real = cli::Korvaldc({"apply", path, "--json"});
    DeleteFileA(path.c_str());
    ASSERT_EQ(0u, real.exitCode) << real.err;
    EXPECT_EQ(planned, Json::parse(real.out)) << "--check reports what the run does";
    EXPECT_EQ(true, planned["changed"]);
    EXPECT_EQ(Json::array({"display", "start", "group"}), planned["services"][0]["fields"]);
    EXPECT_EQ("removed", planned["services"][1]["action"]);
    std::string display;
    ASSERT_TRUE(support::ReadString(name, "DisplayName", display));
    EXPECT_EQ("Changed", display);
    std::string group;
    ASSERT_TRUE(support::ReadString(name, "Group", group));
    EXPECT_EQ("KvGroup", group);
    DWORD start = 0;
    ASSERT_TRUE(support::ReadDword(name, "Start", start));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_DISABLED), start);
    WaitUntilGone(gone);

    const cli::Run second = Apply(text);
    ASSERT_EQ(0u, second.exitCode) << second.err;
    EXPECT_EQ((std::vector<std::string>{name + ": unchanged", gone + ": unchanged"}), second.OutLines());
}

struct BadFile {
    std::string text;
    DWORD code;
    const char* named; // what the error line names
};

// Wine keeps no SID type: an entry asking for one fails with Wine's code,
// naming the entry and the key, and nothing of it is written; export leaves
// out what Wine does not keep and carries the preshutdown time, which it keeps.
TEST(Apply, ASettingWineDoesNotKeepFailsItsEntryChangingNothingOfIt)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvAk"));
    ASSERT_TRUE(
        support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost, nullptr, "Unkept"));
    const std::string before = Snapshot(name);
    const cli::Run run =
        Apply("{\"korvald\": 1, \"services\": [{\"name\": \"" + name +
              "\", \"display\": \"Changed\", \"preshutdown_ms\": 9000, \"sid_type\": \"restricted\"}]}");
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.err.find("key sid_type: the SID type: Not supported by this system.")) << run.err;
    EXPECT_EQ(before, Snapshot(name));

    const cli::Run exported = Export({name});
    ASSERT_EQ(0u, exported.exitCode) << exported.err;
    const Json entry = EntryNamed(Json::parse(exported.out), name);
    EXPECT_FALSE(entry.contains("sid_type")) << entry.dump();
    EXPECT_FALSE(entry.contains("required_privileges")) << entry.dump();
    ASSERT_TRUE(entry.contains("preshutdown_ms")) << entry.dump();
    EXPECT_NE(9000u, entry["preshutdown_ms"].get<DWORD>()) << "nothing of the failed entry is written";

    EXPECT_FALSE(entry.contains("security")) << entry.dump();
    // The DACL, which Wine's SCM takes and drops: refused the same way, with 50.
    const cli::Run dacl = Apply("{\"korvald\": 1, \"services\": [{\"name\": \"" + name +
                                "\", \"display\": \"Changed\", \"security\": \"D:(A;;GA;;;SY)\"}]}");
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), dacl.exitCode) << dacl.out << dacl.err;
    EXPECT_NE(std::string::npos, dacl.err.find("key security: the security descriptor: Not supported by this system."))
        << dacl.err;
    EXPECT_EQ(before, Snapshot(name));

    const cli::Run changed =
        Apply("{\"korvald\": 1, \"services\": [{\"name\": \"" + name + "\", \"preshutdown_ms\": 9000}]}");
    EXPECT_EQ(0u, changed.exitCode) << changed.out << changed.err;
    EXPECT_EQ(9000u, EntryNamed(Json::parse(Export({name}).out), name)["preshutdown_ms"].get<DWORD>());
}

// Wine keeps no triggers (it answers ERROR_INVALID_LEVEL to reading them): an
// entry asking for them fails with that code, naming the entry's key, and
// nothing of it is written; export leaves them out.
TEST(Apply, TriggersWineDoesNotKeepFailTheirEntryChangingNothingOfIt)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvAt"));
    ASSERT_TRUE(
        support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost, nullptr, "Unkept"));
    const std::string before = Snapshot(name);
    const cli::Run run = Apply("{\"korvald\": 1, \"services\": [{\"name\": \"" + name +
                               "\", \"display\": \"Changed\", \"preshutdown_ms\": 9000, \"triggers\": "
                               "[{\"action\": \"start\", \"type\": \"ip_address\", \"subtype\": "
                               "\"first_ip_address\"}]}]}");
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.err.find("key triggers: the triggers: Not supported by this system.")) << run.err;
    EXPECT_EQ(before, Snapshot(name));

    const cli::Run exported = Export({name});
    ASSERT_EQ(0u, exported.exitCode) << exported.err;
    const Json entry = EntryNamed(Json::parse(exported.out), name);
    EXPECT_FALSE(entry.contains("triggers")) << entry.dump();
    EXPECT_NE(9000u, entry["preshutdown_ms"].get<DWORD>()) << "nothing of the failed entry is written";
}

TEST(Apply, ABadFileChangesNothingAndNamesTheProblem)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvAb"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    const std::string before = Snapshot(name);
    // The first entry alone would change the service: the bad one after it stops everything.
    const std::string first = "{\"name\": \"" + name + "\", \"display\": \"Never\"}";
    const BadFile rows[] = {
        {"{\"korvald\": 1, \"services\": [" + first + ",\n  {\"name\": x}]}", ERROR_INVALID_DATA,
         "Not JSON at line 2, column 12."},
        {"{\"korvald\": 1, \"services\": [" + first + ", {\"name\": \"B\", \"colour\": 1}]}", ERROR_INVALID_PARAMETER,
         "Entry 2 (B), key colour: unknown key."},
        {"{\"korvald\": 1, \"services\": [" + first + ", {\"name\": \"" + name + "\"}]}", ERROR_INVALID_PARAMETER,
         ", key name: the service is named by an earlier entry too."},
        {"{\"korvald\": 1, \"services\": [" + first + ", {\"name\": \"" + support::UniqueName("KvAn") + "\"}]}",
         ERROR_INVALID_PARAMETER, ", key path: needed to make the service."},
        {"{\"korvald\": 1, \"services\": [" + first + ", {\"name\": \"" + support::UniqueName("KvAn") +
             "\", \"path\": \"C:\\\\x.exe\", \"account\": \"kvnobody\", \"password_env\": \"KV_APPLY_UNSET\"}]}",
         ERROR_INVALID_PARAMETER, ", key password_env: the environment variable KV_APPLY_UNSET is not set."},
    };
    for (const BadFile& row : rows) {
        const cli::Run run = Apply(row.text);
        EXPECT_EQ(row.code, run.exitCode) << row.text;
        EXPECT_EQ("", run.out) << row.text;
        ASSERT_EQ(1u, run.ErrLines().size()) << run.err;
        EXPECT_NE(std::string::npos, run.ErrLines()[0].find(row.named)) << run.err;
        EXPECT_EQ(before, Snapshot(name)) << row.text;
    }
    const cli::Run unreadable = cli::Korvaldc({"apply", TempFile(support::UniqueName("KvAu"))});
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), unreadable.exitCode);
}

TEST(Apply, ARunningServiceIsRemovedOnlyWithStopAndAFailureStopsAtItsEntry)
{
    support::ServiceCleanup cleanup;
    support::TestService service(KORVALD_BIN_DIR, support::UniqueName("KvAr"), "--accept both");
    ASSERT_TRUE(service.installed());
    const std::string running = service.name();
    const std::string before = cleanup.Add(support::UniqueName("KvAf"));
    const std::string after = cleanup.Add(support::UniqueName("KvAa"));
    ASSERT_TRUE(support::CreateService(before, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    ASSERT_TRUE(support::CreateService(after, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    ASSERT_TRUE(service.StartRunning());
    const std::string text = "{\"korvald\": 1, \"services\": [{\"name\": \"" + before +
                             "\", \"display\": \"Done first\"}, {\"name\": \"" + running +
                             "\", \"state\": \"absent\"}, {\"name\": \"" + after + "\", \"display\": \"Never\"}]}";

    const cli::Run refused = Apply(text, {"--json"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING), refused.exitCode);
    const Json report = Json::parse(refused.out);
    EXPECT_EQ(true, report["changed"]);
    ASSERT_EQ(2u, report["services"].size()) << "what was done before the failure, and the failed entry";
    EXPECT_EQ("changed", report["services"][0]["action"]);
    EXPECT_EQ(running, report["services"][1]["name"]);
    EXPECT_EQ("removed", report["services"][1]["action"]);
    EXPECT_EQ(Json::array(), report["services"][1]["fields"]) << "nothing of it was done";
    EXPECT_EQ(running, report["error"]["name"]);
    EXPECT_EQ(ERROR_SERVICE_ALREADY_RUNNING, report["error"]["code"]);
    EXPECT_NE(std::string::npos, report["error"]["message"].get<std::string>().find("--stop"));
    std::string display;
    ASSERT_TRUE(support::ReadString(before, "DisplayName", display));
    EXPECT_EQ("Done first", display);
    ASSERT_TRUE(support::ReadString(after, "DisplayName", display));
    EXPECT_EQ(after, display) << "nothing after the failed entry";
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), support::ServiceState(running));

    // The text says the same: the failed entry's line, then its error.
    const cli::Run refusedText = Apply(text);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING), refusedText.exitCode);
    EXPECT_EQ((std::vector<std::string>{before + ": unchanged", running + ": removed; failed"}),
              refusedText.OutLines());
    EXPECT_NE(std::string::npos, refusedText.err.find("--stop")) << refusedText.err;

    const cli::Run stopped = Apply(text, {"--stop"});
    ASSERT_EQ(0u, stopped.exitCode) << stopped.err;
    EXPECT_EQ((std::vector<std::string>{before + ": unchanged", running + ": removed", after + ": changed: display"}),
              stopped.OutLines());
    WaitUntilGone(running);
}
TEST(Apply, ARunningServiceThatTakesAChangeOnlyAtItsStartIsSaidToNeedARestartOrRestarted)
{
    support::TestService service(KORVALD_BIN_DIR, support::UniqueName("KvAn"), "--accept both");
    ASSERT_TRUE(service.installed());
    ASSERT_TRUE(service.StartRunning());
    std::string path;
    ASSERT_TRUE(support::ReadString(service.name(), "ImagePath", path));
    const auto text = [&](int setting) {
        Json file = {{"korvald", 1}, {"services", Json::array()}};
        file["services"].push_back({{"name", service.name()}, {"path", path}, {"hosted", {{"KvSetting", setting}}}});
        return file.dump();
    };

    const cli::Run json = Apply(text(1), {"--json"});
    ASSERT_EQ(0u, json.exitCode) << json.err;
    const Json row = Json::parse(json.out)["services"][0];
    EXPECT_EQ(Json::array({"hosted.KvSetting"}), row["fields"]);
    EXPECT_EQ(true, row["restart_needed"]);
    const cli::Run line = Apply(text(2));
    ASSERT_EQ(0u, line.exitCode) << line.err;
    EXPECT_EQ(std::vector<std::string>{service.name() + ": changed: hosted.KvSetting; restart needed"},
              line.OutLines());
    EXPECT_EQ(std::vector<DWORD>(), service.Controls());

    const cli::Run restarted = Apply(text(3), {"--restart", "--json"});
    ASSERT_EQ(0u, restarted.exitCode) << restarted.err;
    EXPECT_FALSE(Json::parse(restarted.out)["services"][0].contains("restart_needed")) << restarted.out;
    EXPECT_EQ(std::vector<DWORD>{SERVICE_CONTROL_STOP}, service.Controls());
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service.State());
}

// Texts no single-byte code page holds: Greek (outside code page 1252) and a
// key emoji (outside the Basic Multilingual Plane), as the file's UTF-8 and as
// the UTF-16 the SCM and the registry are to hold.
const char kGreek[] = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
const wchar_t kWideGreek[] = L"\x0395\x03BB\x03BB\x03B7\x03BD\x03B9\x03BA\x03AC";
const char kKey[] = "\xF0\x9F\x94\x91";
const wchar_t kWideKey[] = L"\xD83D\xDD11";
// "Überwachung – ": in code page 1252 but for the dash, which is there too.
const char kWatch[] = "\xC3\x9C"
                      "berwachung \xE2\x80\x93 ";
const wchar_t kWideWatch[] = L"\x00DC"
                             L"berwachung \x2013 ";

std::wstring Widen(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// A service named outside the ANSI code page, removed through the wide calls
// however the test ends.
class WideServices
{
  public:
    explicit WideServices(std::vector<std::wstring> names) : m_names(std::move(names)) {}
    ~WideServices()
    {
        SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        for (const std::wstring& name : m_names) {
            SC_HANDLE service = scm ? ::OpenServiceW(scm, name.c_str(), DELETE) : nullptr;
            if (service) {
                ::DeleteService(service);
                ::CloseServiceHandle(service);
            }
        }
        if (scm)
            ::CloseServiceHandle(scm);
    }

  private:
    std::vector<std::wstring> m_names;
};

bool WideServiceExists(const std::wstring& name)
{
    SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = scm ? ::OpenServiceW(scm, name.c_str(), SERVICE_QUERY_STATUS) : nullptr;
    if (service)
        ::CloseServiceHandle(service);
    if (scm)
        ::CloseServiceHandle(scm);
    return service != nullptr;
}

// What the SCM holds of a service, read through the wide calls.
struct WideConfig {
    bool read = false;
    std::wstring display, path, group, description;
};

WideConfig ReadWideConfig(const std::wstring& name)
{
    WideConfig config;
    SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = scm ? ::OpenServiceW(scm, name.c_str(), SERVICE_QUERY_CONFIG) : nullptr;
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    if (service && ::QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                         static_cast<DWORD>(buffer.size()), &needed)) {
        const auto* record = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(buffer.data());
        config.read = true;
        config.display = record->lpDisplayName ? record->lpDisplayName : L"";
        config.path = record->lpBinaryPathName ? record->lpBinaryPathName : L"";
        config.group = record->lpLoadOrderGroup ? record->lpLoadOrderGroup : L"";
        if (::QueryServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, buffer.data(),
                                   static_cast<DWORD>(buffer.size()), &needed)) {
            const auto* description = reinterpret_cast<const SERVICE_DESCRIPTIONW*>(buffer.data());
            config.description = description->lpDescription ? description->lpDescription : L"";
        }
    }
    if (service)
        ::CloseServiceHandle(service);
    if (scm)
        ::CloseServiceHandle(scm);
    return config;
}

// A value under the service's key (or its subkey), through the wide call:
// its type and its UTF-16 units, the closing NULs dropped.
bool ReadWideValue(const std::wstring& keyPath, const std::wstring& value, DWORD* type, std::wstring* data)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"System\\CurrentControlSet\\Services\\" + keyPath).c_str(), 0,
                        KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    std::vector<wchar_t> buffer(4096);
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LONG read =
        ::RegQueryValueExW(key, value.c_str(), nullptr, type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    ::RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return false;
    data->assign(buffer.data(), size / sizeof(wchar_t));
    while (!data->empty() && data->back() == L'\0')
        data->pop_back();
    return true;
}

// The one entry of `korvaldc export NAME`, the name given in UTF-16 on the
// command line whatever characters it has.
Json ExportedEntry(const std::string& name)
{
    const cli::Run exported = cli::KorvaldcUtf8({"export", name});
    EXPECT_EQ(0u, exported.exitCode) << exported.err;
    if (exported.exitCode != 0)
        return Json();
    const Json file = Json::parse(exported.out);
    EXPECT_EQ(1u, file["services"].size()) << exported.out;
    return EntryNamed(file, name);
}

// A folder of the test's own under the build folder, named outside the ANSI
// code page, removed with its file however the test ends.
class WideFolder
{
  public:
    explicit WideFolder(const std::wstring& name)
        : m_folder(base::Utf8ToWide(base::AnsiToUtf8(support::BinDir())) + L"\\" + name),
          m_file(m_folder + L"\\services.json")
    {
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    ~WideFolder()
    {
        WIN32_FIND_DATAW found;
        HANDLE search = ::FindFirstFileW((m_folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                ::DeleteFileW((m_folder + L"\\" + found.cFileName).c_str());
            while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(m_folder.c_str());
    }
    WideFolder(const WideFolder&) = delete;
    WideFolder& operator=(const WideFolder&) = delete;

    // The file's path, as UTF-8.
    std::string File() const { return base::WideToUtf8(m_file); }
    std::string Folder() const { return base::WideToUtf8(m_folder); }
    // The file holding `text`, written through the wide call.
    bool Write(const std::string& text) const
    {
        HANDLE file =
            ::CreateFileW(m_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        const bool wrote = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                           written == text.size();
        ::CloseHandle(file);
        return wrote;
    }

  private:
    std::wstring m_folder;
    std::wstring m_file;
};

// A hosted service whose log folder others than administrators may write is
// made all the same, with a warning on standard error: --json stays JSON. An
// entry left as it is, or only checked, says nothing.
TEST(Apply, AWritableLogFolderOfAHostedServiceIsWarnedOf)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvAw"));
    support::UnixTempFolder open;
    ASSERT_TRUE(open.LetOthersWrite());
    Json file;
    file["korvald"] = 1;
    file["services"] = Json::array();
    file["services"].push_back(
        {{"name", name},
         {"hosted", {{"Application", support::BinDir() + "\\kv_console.exe"}, {"AppStdout", open.File("out.log")}}}});
    const std::vector<std::string> warning = {"Warning: " + name + ": writable-folder: Everyone may write " +
                                              open.Path() + "."};

    const cli::Run check = Apply(file.dump(), {"--check", "--json"});
    ASSERT_EQ(0u, check.exitCode) << check.err;
    EXPECT_EQ("", check.err);
    const cli::Run applied = Apply(file.dump(), {"--json"});
    ASSERT_EQ(0u, applied.exitCode) << applied.err;
    EXPECT_EQ("created", Json::parse(applied.out)["services"][0]["action"]);
    EXPECT_EQ(warning, applied.ErrLines());
    const cli::Run again = Apply(file.dump());
    ASSERT_EQ(0u, again.exitCode) << again.err;
    EXPECT_EQ(std::vector<std::string>{name + ": unchanged"}, again.OutLines());
    EXPECT_EQ("", again.err);
}

TEST(Apply, NamesAndTextsOutsideTheAnsiCodePageRoundTrip)
{
    const std::string unique = support::UniqueName("KvW");
    const std::string base = unique + "b" + kGreek;
    const std::string own = unique + "o" + kGreek + kKey;
    const std::string hosted = unique + "h" + kGreek;
    const std::wstring wideBase = Widen(unique + "b") + kWideGreek;
    const std::wstring wideOwn = Widen(unique + "o") + kWideGreek + kWideKey;
    const std::wstring wideHosted = Widen(unique + "h") + kWideGreek;
    WideServices cleanup({wideOwn, wideHosted, wideBase});

    const std::string display = std::string(kWatch) + kGreek + " " + kKey;
    const std::wstring wideDisplay = std::wstring(kWideWatch) + kWideGreek + L" " + kWideKey;
    const std::string path = std::string("C:\\") + kGreek + kKey + "\\kv.exe -k " + kGreek;
    const std::wstring widePath = L"C:\\" + std::wstring(kWideGreek) + kWideKey + L"\\kv.exe -k " + kWideGreek;
    const std::string logPath = std::string("C:\\logs\\") + kGreek + kKey + ".log";
    const std::wstring wideLogPath = L"C:\\logs\\" + std::wstring(kWideGreek) + kWideKey + L".log";
    Json file;
    file["korvald"] = 1;
    file["services"] = Json::array();
    file["services"].push_back({{"name", base}, {"path", kSvchost}});
    file["services"].push_back({{"name", own},
                                {"display", display},
                                {"description", std::string(kKey) + " " + kGreek},
                                {"path", path},
                                {"group", std::string(kGreek) + kKey},
                                {"depends_on", Json::array({base})}});
    Json hostedValues;
    hostedValues["Application"] = support::BinDir() + "\\kv_console.exe";
    hostedValues["AppStdout"] = logPath;
    hostedValues[kGreek] = kKey; // a value the host does not know, kept by its name
    // Display names are unique too.
    const std::string hostedDisplay = display + " 2";
    file["services"].push_back({{"name", hosted}, {"display", hostedDisplay}, {"hosted", hostedValues}});

    const cli::Run applied = Apply(file.dump());
    ASSERT_EQ(0u, applied.exitCode) << applied.err;
    EXPECT_EQ((std::vector<std::string>{base + ": created", own + ": created", hosted + ": created"}),
              applied.OutLines());

    // The SCM and the registry hold exactly the UTF-16 texts.
    const WideConfig ownConfig = ReadWideConfig(wideOwn);
    ASSERT_TRUE(ownConfig.read);
    EXPECT_EQ(wideDisplay, ownConfig.display);
    EXPECT_EQ(widePath, ownConfig.path);
    EXPECT_EQ(std::wstring(kWideGreek) + kWideKey, ownConfig.group);
    EXPECT_EQ(std::wstring(kWideKey) + L" " + kWideGreek, ownConfig.description);
    DWORD type = 0;
    std::wstring data;
    // Wine's QueryServiceConfigW reports no dependencies: its registry has them.
    ASSERT_TRUE(ReadWideValue(wideOwn, L"DependOnService", &type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);
    EXPECT_EQ(wideBase, data);
    EXPECT_EQ(wideDisplay + L" 2", ReadWideConfig(wideHosted).display);
    ASSERT_TRUE(ReadWideValue(wideHosted + L"\\Parameters", L"AppStdout", &type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_EXPAND_SZ), type);
    EXPECT_EQ(wideLogPath, data);
    ASSERT_TRUE(ReadWideValue(wideHosted + L"\\Parameters", kWideGreek, &type, &data));
    EXPECT_EQ(std::wstring(kWideKey), data);

    // Export gives the file's texts back, and a second run changes nothing.
    const Json ownEntry = ExportedEntry(own);
    EXPECT_EQ(display, ownEntry["display"]);
    EXPECT_EQ(path, ownEntry["path"]);
    EXPECT_EQ(std::string(kGreek) + kKey, ownEntry["group"]);
    EXPECT_EQ(std::string(kKey) + " " + kGreek, ownEntry["description"]);
    EXPECT_EQ(Json::array({base}), ownEntry["depends_on"]);
    const Json hostedEntry = ExportedEntry(hosted);
    EXPECT_EQ(hostedDisplay, hostedEntry["display"]);
    EXPECT_EQ(logPath, hostedEntry["hosted"]["AppStdout"]);
    EXPECT_EQ(kKey, hostedEntry["hosted"][kGreek]);
    const cli::Run second = Apply(file.dump());
    ASSERT_EQ(0u, second.exitCode) << second.err;
    EXPECT_EQ((std::vector<std::string>{base + ": unchanged", own + ": unchanged", hosted + ": unchanged"}),
              second.OutLines());

    // Exported, removed, applied and exported again: the same entries.
    Json exported;
    exported["korvald"] = 1;
    exported["services"] = Json::array({ExportedEntry(base), ownEntry, hostedEntry});
    Json absent = exported;
    for (Json& entry : absent["services"])
        entry = {{"name", entry["name"]}, {"state", "absent"}};
    const cli::Run removed = Apply(absent.dump());
    ASSERT_EQ(0u, removed.exitCode) << removed.err;
    EXPECT_EQ((std::vector<std::string>{base + ": removed", own + ": removed", hosted + ": removed"}),
              removed.OutLines());
    for (const std::wstring& name : {wideBase, wideOwn, wideHosted}) {
        for (int i = 0; i < 200 && WideServiceExists(name); ++i)
            Sleep(100);
        ASSERT_FALSE(WideServiceExists(name));
    }
    // This time from a file whose folder's name has the same characters.
    const WideFolder folder(Widen(unique) + kWideGreek + kWideKey);
    ASSERT_TRUE(folder.Write(exported.dump()));
    const cli::Run reapplied = cli::KorvaldcUtf8({"apply", folder.File()});
    ASSERT_EQ(0u, reapplied.exitCode) << reapplied.err;
    EXPECT_EQ((std::vector<std::string>{base + ": created", own + ": created", hosted + ": created"}),
              reapplied.OutLines());
    EXPECT_EQ(exported["services"][0], ExportedEntry(base));
    EXPECT_EQ(ownEntry, ExportedEntry(own));
    EXPECT_EQ(hostedEntry, ExportedEntry(hosted));
    const cli::Run unchanged = Apply(exported.dump(), {"--json"});
    ASSERT_EQ(0u, unchanged.exitCode) << unchanged.err;
    EXPECT_EQ(false, Json::parse(unchanged.out)["changed"]) << unchanged.out;
}

// export's and apply's words are taken whole, and come back whole in what they print.
TEST(Apply, WordsOutsideTheAnsiCodePageArePrintedBackWhole)
{
    const std::string unique = support::UniqueName("KvWm");
    const std::string name = unique + kGreek + kKey; // no such service
    const WideFolder folder(Widen(unique) + kWideGreek + kWideKey);
    const std::string missing = folder.File(); // never written
    const struct {
        std::vector<std::string> arguments;
        DWORD exitCode;
        std::string firstErrorLine;
    } rows[] = {
        // Wine's text for ERROR_FILE_NOT_FOUND.
        {{"apply", missing}, ERROR_FILE_NOT_FOUND, "Cannot read " + missing + ": File not found."},
        {{"apply", missing, name},
         ERROR_INVALID_PARAMETER,
         "korvaldc: The following argument was not expected: " + name},
        {{"export", name},
         ERROR_SERVICE_DOES_NOT_EXIST,
         "Entry 1 (" + name + "): Error while opening the service. Error type: Service does not exist."},
    };
    for (const auto& row : rows) {
        const cli::Run run = cli::KorvaldcUtf8(row.arguments);
        SCOPED_TRACE(row.firstErrorLine);
        EXPECT_EQ(row.exitCode, run.exitCode) << run.err;
        EXPECT_EQ("", run.out);
        ASSERT_FALSE(run.ErrLines().empty());
        EXPECT_EQ(row.firstErrorLine, run.ErrLines()[0]);
    }
}

// A file's bytes, opened through the wide call; empty when it cannot be read.
std::string ReadWideFile(const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    ::CloseHandle(file);
    return text;
}

DWORD WideState(const std::wstring& name)
{
    SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = scm ? ::OpenServiceW(scm, name.c_str(), SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS status = {};
    const bool read = service && ::QueryServiceStatus(service, &status);
    if (service)
        ::CloseServiceHandle(service);
    if (scm)
        ::CloseServiceHandle(scm);
    return read ? status.dwCurrentState : 0;
}

// Starts or stops the service through the wide calls; the call's error, or 0.
DWORD StartOrStopWide(const std::wstring& name, bool start)
{
    SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = scm ? ::OpenServiceW(scm, name.c_str(), SERVICE_START | SERVICE_STOP) : nullptr;
    SERVICE_STATUS status = {};
    const BOOL done = service && (start ? ::StartServiceW(service, 0, nullptr)
                                        : ::ControlService(service, SERVICE_CONTROL_STOP, &status));
    const DWORD error = done ? 0 : ::GetLastError();
    if (service)
        ::CloseServiceHandle(service);
    if (scm)
        ::CloseServiceHandle(scm);
    return error;
}

bool WaitForText(const std::wstring& path, const std::string& text)
{
    for (int i = 0; i < 600; ++i) {
        if (ReadWideFile(path).find(text) != std::string::npos)
            return true;
        Sleep(50);
    }
    return false;
}

bool EventSourceExists(const std::wstring& name)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                        (L"System\\CurrentControlSet\\Services\\EventLog\\Application\\" + name).c_str(), 0,
                        KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// The host is told its service's name, reads its values, starts its program
// and writes its files through the wide calls: a name, a folder, an argument
// and a variable the ANSI code page lacks reach the program as they were set.
TEST(Apply, AHostedServiceNamedOutsideTheAnsiCodePageRunsItsProgramWithItsTexts)
{
    const std::string unique = support::UniqueName("KvWh");
    const std::string name = unique + kGreek + kKey;
    const std::wstring wideName = Widen(unique) + kWideGreek + kWideKey;
    WideServices cleanup({wideName});
    const WideFolder folder(Widen(unique) + kWideGreek + L" " + kWideKey);
    const std::wstring path = base::Utf8ToWide(folder.Folder());
    const std::wstring program = path + L"\\kv_console.exe";
    ASSERT_TRUE(::CopyFileW(Widen(support::BinDir() + "\\kv_console.exe").c_str(), program.c_str(), FALSE));
    const std::wstring output = path + L"\\out " + kWideGreek + L".log";
    const std::wstring events = path + L"\\events.log";
    const std::string text = std::string(kGreek) + " " + kKey;

    Json hostedValues;
    hostedValues["Application"] = base::WideToUtf8(program);
    hostedValues["AppDirectory"] = base::WideToUtf8(path);
    hostedValues["AppParameters"] = "--env KV_TEXT \"" + text + "\"";
    hostedValues["AppEnvironmentExtra"] = Json::array({"KV_TEXT=" + text});
    hostedValues["AppStdout"] = base::WideToUtf8(output);
    hostedValues["KorvaldEventLog"] = base::WideToUtf8(events);
    Json file;
    file["korvald"] = 1;
    file["services"] = Json::array({{{"name", name}, {"hosted", hostedValues}}});
    const cli::Run applied = Apply(file.dump());
    ASSERT_EQ(0u, applied.exitCode) << applied.err;
    EXPECT_EQ((std::vector<std::string>{name + ": created"}), applied.OutLines());
    EXPECT_TRUE(EventSourceExists(wideName));

    ASSERT_EQ(0u, StartOrStopWide(wideName, true));
    ASSERT_TRUE(WaitForText(output, "line 1\n")) << ReadWideFile(output) << ReadWideFile(events);
    const std::string said = ReadWideFile(output);
    for (const std::string& line :
         std::vector<std::string>{"cwd " + base::WideToUtf8(path), "arg 1 [--env]", "arg 2 [KV_TEXT]",
                                  "arg 3 [" + text + "]", "env KV_TEXT=" + text})
        EXPECT_NE(std::string::npos, said.find(line + "\n")) << line << " in " << said;
    // The host's own lines are UTF-8 too.
    EXPECT_NE(std::string::npos, ReadWideFile(events).find("started " + base::WideToUtf8(program) + " as process"))
        << ReadWideFile(events);

    ASSERT_EQ(0u, StartOrStopWide(wideName, false));
    for (int i = 0; i < 600 && WideState(wideName) != SERVICE_STOPPED; ++i)
        Sleep(50);
    ASSERT_EQ(static_cast<DWORD>(SERVICE_STOPPED), WideState(wideName));
    EXPECT_NE(std::string::npos, ReadWideFile(events).find("service stopped")) << ReadWideFile(events);

    // Removed by the file: the service and the event log source its name made.
    Json absent;
    absent["korvald"] = 1;
    absent["services"] = Json::array({{{"name", name}, {"state", "absent"}}});
    const cli::Run removed = Apply(absent.dump());
    ASSERT_EQ(0u, removed.exitCode) << removed.err;
    EXPECT_EQ((std::vector<std::string>{name + ": removed"}), removed.OutLines());
    EXPECT_FALSE(EventSourceExists(wideName));
    for (int i = 0; i < 200 && WideServiceExists(wideName); ++i)
        Sleep(100);
    EXPECT_FALSE(WideServiceExists(wideName));
}
// An account outside the ANSI code page is named as it is in the refusal.
TEST(Apply, AnAccountThatCannotBeGrantedTheLogonRightIsNamedWhole)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvWa"));
    const std::string account = std::string(".\\") + kGreek;
    Json file;
    file["korvald"] = 1;
    file["services"] =
        Json::array({{{"name", name}, {"path", kSvchost}, {"account", account}, {"password_env", kPasswordVariable}}});
    ASSERT_TRUE(SetEnvironmentVariableA(kPasswordVariable, "x"));
    const cli::Run run = Apply(file.dump());
    SetEnvironmentVariableA(kPasswordVariable, nullptr);
    EXPECT_EQ(static_cast<DWORD>(ERROR_NONE_MAPPED), run.exitCode) << run.err;
    ASSERT_FALSE(run.ErrLines().empty()) << run.err;
    // Wine has no such account; its text for 1332.
    EXPECT_EQ("Entry 1 (" + name + "), key account: The account " + account +
                  " could not be granted the Log On As A Service right. Error type: No security ID mapped.",
              run.ErrLines()[0]);
}

} // namespace
