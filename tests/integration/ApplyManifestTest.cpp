// The apply routine against Wine's service manager and registry, in-process,
// so that the platform layer's call log and faults show what it writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "platform/Faults.h"
#include "platform/Scm.h"
#include "services/manifest/ManifestCommands.h"
#include "services/scm/ScmQueries.h"
#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"
#include "support/TestService.h"

namespace
{
const char kSvchost[] = "C:\\\\windows\\\\system32\\\\svchost.exe";

std::vector<manifest::Entry> Entries(const std::string& services)
{
    std::vector<manifest::Entry> entries;
    manifest::Error error;
    EXPECT_TRUE(manifest::Parse("{\"korvald\": 1, \"services\": [" + services + "]}", &entries, &error))
        << error.message;
    return entries;
}

manifest::ApplyOptions Options(bool check = false)
{
    manifest::ApplyOptions options;
    options.check = check;
    options.environment = [](const std::string&, std::string*) { return false; };
    return options;
}

std::string Entry(const std::string& name, const std::string& keys)
{
    return "{\"name\": \"" + name + "\"" + (keys.empty() ? "" : ", " + keys) + "}";
}

size_t Count(platform::Call call)
{
    const std::vector<platform::Call>& log = platform::CallLog();
    return static_cast<size_t>(std::count(log.begin(), log.end(), call));
}

void WaitUntilGone(const std::string& name)
{
    for (int i = 0; i < 200 && support::ServiceExists(name); ++i)
        Sleep(100);
    EXPECT_FALSE(support::ServiceExists(name)) << name;
}

TEST(ApplyManifest, CreatesChangesAndRemovesEachEntryInTheFilesOrder)
{
    support::ServiceCleanup cleanup;
    const std::string made = cleanup.Add(support::UniqueName("KvMm"));
    const std::string kept = cleanup.Add(support::UniqueName("KvMk"));
    const std::string gone = cleanup.Add(support::UniqueName("KvMg"));
    ASSERT_TRUE(support::CreateService(kept, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       "C:\\windows\\system32\\svchost.exe"));
    ASSERT_TRUE(support::CreateService(gone, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       "C:\\windows\\system32\\svchost.exe"));
    const std::vector<manifest::Entry> entries = Entries(
        Entry(made, "\"path\": \"" + std::string(kSvchost) + "\", \"group\": \"KvGroup\", \"depends_on\": [\"" + kept +
                        "\"], \"error\": \"normal\"") +
        ", " + Entry(kept, "\"start\": \"disabled\", \"description\": \"Kept\"") + ", " +
        Entry(gone, "\"state\": \"absent\"") + ", " + Entry(support::UniqueName("KvMn"), "\"state\": \"absent\""));

    platform::ResetCallLog();
    const manifest::ApplyResult check = manifest::ApplyEntries(entries, Options(true));
    EXPECT_EQ(0u, Count(platform::Call::CreateService) + Count(platform::Call::ChangeServiceConfig) +
                      Count(platform::Call::ChangeServiceConfig2) + Count(platform::Call::DeleteService) +
                      Count(platform::Call::RegSetValueEx) + Count(platform::Call::RegCreateKeyEx))
        << "--check writes nothing";
    EXPECT_FALSE(support::ServiceExists(made));

    const manifest::ApplyResult result = manifest::ApplyEntries(entries, Options());
    ASSERT_FALSE(result.refused) << result.failure.message;
    ASSERT_FALSE(result.failedEntry) << result.failure.message;
    ASSERT_EQ(4u, result.done.size());
    const manifest::Action actions[] = {manifest::Action::Created, manifest::Action::Changed, manifest::Action::Removed,
                                        manifest::Action::Unchanged};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(actions[i], result.done[i].action) << i;
        EXPECT_EQ(actions[i], check.done[i].action) << "the check reports what the run does: " << i;
        EXPECT_EQ(result.done[i].fields, check.done[i].fields) << i;
    }
    EXPECT_EQ((std::vector<std::string>{"description", "start"}), result.done[1].fields);

    std::string group;
    ASSERT_TRUE(support::ReadString(made, "Group", group));
    EXPECT_EQ("KvGroup", group);
    EXPECT_EQ(std::vector<std::string>{kept}, support::ReadMultiString(made, "DependOnService"));
    DWORD error = 0;
    ASSERT_TRUE(support::ReadDword(made, "ErrorControl", error));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_NORMAL), error);
    DWORD start = 0;
    ASSERT_TRUE(support::ReadDword(kept, "Start", start));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_DISABLED), start);
    WaitUntilGone(gone);

    const manifest::ApplyResult again = manifest::ApplyEntries(entries, Options());
    ASSERT_EQ(4u, again.done.size()) << again.failure.message;
    for (const manifest::EntryResult& done : again.done)
        EXPECT_EQ(manifest::Action::Unchanged, done.action) << done.name;
}

TEST(ApplyManifest, AFailureStopsAtItsEntryWithWhatWasDoneBefore)
{
    support::ServiceCleanup cleanup;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back(cleanup.Add(support::UniqueName("KvMf")));
        ASSERT_TRUE(support::CreateService(names.back(), SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                           "C:\\windows\\system32\\svchost.exe"));
    }
    const std::vector<manifest::Entry> entries =
        Entries(Entry(names[0], "\"display\": \"One\"") + ", " + Entry(names[1], "\"display\": \"Two\"") + ", " +
                Entry(names[2], "\"display\": \"Three\""));
    platform::InjectFault(platform::Call::ChangeServiceConfig, 2, ERROR_SERVICE_DATABASE_LOCKED);
    const manifest::ApplyResult result = manifest::ApplyEntries(entries, Options());
    platform::ClearFaults();

    EXPECT_FALSE(result.refused);
    ASSERT_EQ(1u, result.done.size());
    EXPECT_EQ(names[0], result.done[0].name);
    ASSERT_TRUE(result.failedEntry);
    EXPECT_EQ(names[1], result.failedEntry->name);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DATABASE_LOCKED), result.failure.code);
    EXPECT_EQ(0u, result.failure.message.find("Entry 2 (" + names[1] + "): ")) << result.failure.message;
    const char* displays[] = {"One", nullptr, nullptr};
    for (size_t i = 0; i < 3; ++i) {
        std::string display;
        ASSERT_TRUE(support::ReadString(names[i], "DisplayName", display));
        EXPECT_EQ(displays[i] ? displays[i] : names[i], display) << i;
    }
}

TEST(ApplyManifest, HostedValuesAreWrittenByTheirRegistryTypeKnownToTheHostOrNot)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvMh"));
    const std::string program = support::BinDir() + "\\kv_console.exe";
    std::string escaped;
    for (char c : program)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::vector<manifest::Entry> entries =
        Entries(Entry(name, "\"hosted\": {\"Application\": \"" + escaped +
                                "\", \"AppParameters\": \"--interval 50\", \"AppStdout\": \"%TEMP%\\\\kv.log\", "
                                "\"AppRestartDelay\": 250, \"AppEnvironmentExtra\": [\"A=1\", \"B=2\"], \"AppExit\": "
                                "{\"Default\": \"Exit\", \"3\": \"Restart\"}, \"KvNotTheHosts\": 7}"));

    const manifest::ApplyResult created = manifest::ApplyEntries(entries, Options());
    ASSERT_EQ(1u, created.done.size()) << created.failure.message;
    EXPECT_EQ(manifest::Action::Created, created.done[0].action);
    const std::string parameters = name + "\\Parameters";
    std::string text;
    ASSERT_TRUE(support::ReadString(parameters, "AppStdout", text));
    EXPECT_EQ("%TEMP%\\kv.log", text) << "stored unexpanded";
    DWORD number = 0;
    ASSERT_TRUE(support::ReadDword(parameters, "AppRestartDelay", number));
    EXPECT_EQ(250u, number);
    ASSERT_TRUE(support::ReadDword(parameters, "KvNotTheHosts", number));
    EXPECT_EQ(7u, number);
    EXPECT_EQ((std::vector<std::string>{"A=1", "B=2"}), support::ReadMultiString(parameters, "AppEnvironmentExtra"));
    ASSERT_TRUE(support::ReadString(parameters + "\\AppExit", "", text));
    EXPECT_EQ("Exit", text);
    ASSERT_TRUE(support::ReadString(parameters + "\\AppExit", "3", text));
    EXPECT_EQ("Restart", text);

    std::vector<manifest::Entry> exported;
    manifest::Error error;
    ASSERT_TRUE(manifest::ExportServices({name}, &exported, &error)) << error.message;
    const std::vector<manifest::Entry> changed =
        Entries(Entry(name, "\"hosted\": {\"AppStdout\": null, \"AppRestartDelay\": 250, \"KvNotTheHosts\": 8}"));
    const manifest::ApplyResult result = manifest::ApplyEntries(changed, Options());
    ASSERT_EQ(1u, result.done.size()) << result.failure.message;
    EXPECT_EQ((std::vector<std::string>{"hosted.AppStdout", "hosted.KvNotTheHosts"}), result.done[0].fields);
    EXPECT_FALSE(support::HasValue(parameters, "AppStdout"));

    // What was exported before puts every value back as it was.
    const manifest::ApplyResult back = manifest::ApplyEntries(exported, Options());
    ASSERT_EQ(1u, back.done.size()) << back.failure.message;
    EXPECT_EQ((std::vector<std::string>{"hosted.AppStdout", "hosted.KvNotTheHosts"}), back.done[0].fields);
    ASSERT_TRUE(support::ReadString(parameters, "AppStdout", text));
    EXPECT_EQ("%TEMP%\\kv.log", text);
}
} // namespace

namespace
{
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (char c : text)
        escaped += c == '\\' ? std::string("\\\\") : c == '"' ? std::string("\\\"") : std::string(1, c);
    return escaped;
}

// The Parameters key and everything below it, by place, with types and bytes.
support::KeyTree ParametersTree(const std::string& name)
{
    support::KeyTree parameters;
    for (const auto& [place, value] : support::ReadServiceKeyTree(name))
        if (place.compare(0, 11, "Parameters\\") == 0)
            parameters.emplace(place, value);
    return parameters;
}

LONG SetRaw(const std::string& keyPath, const char* name, DWORD type, const std::string& data)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, (support::ServiceKeyPath(keyPath)).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result =
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return result;
}

std::string Export(const std::string& name)
{
    std::vector<manifest::Entry> exported;
    manifest::Error error;
    EXPECT_TRUE(manifest::ExportServices({name}, &exported, &error)) << error.message;
    return manifest::Write(exported);
}

TEST(ApplyManifest, ABatchEntryGetsExactlyTheValuesOfTheFileAndASecondRunChangesNothing)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvMb"));
    const std::string batch = support::BinDir() + "\\run.bat";
    const std::vector<manifest::Entry> entries =
        Entries(Entry(name, "\"hosted\": {\"Application\": \"" + Escaped(batch) + "\"}"));

    const manifest::ApplyResult created = manifest::ApplyEntries(entries, Options());
    ASSERT_EQ(1u, created.done.size()) << created.failure.message;
    EXPECT_EQ(manifest::Action::Created, created.done[0].action);
    const std::string parameters = name + "\\Parameters";
    std::string application;
    ASSERT_TRUE(support::ReadString(parameters, "Application", application));
    EXPECT_EQ(batch, application);
    EXPECT_FALSE(support::HasValue(parameters, "AppParameters")) << "no arguments the file did not give";
    EXPECT_FALSE(support::HasValue(parameters, "AppDirectory"));

    const manifest::ApplyResult again = manifest::ApplyEntries(entries, Options());
    ASSERT_EQ(1u, again.done.size()) << again.failure.message;
    EXPECT_EQ(manifest::Action::Unchanged, again.done[0].action);
    const std::string exported = Export(name);
    EXPECT_NE(std::string::npos, exported.find("\"hosted\": {\n        \"Application\": \"" + Escaped(batch) + "\"\n"))
        << exported;
}

TEST(ApplyManifest, HostedValuesTheHostWouldNotUseAreRefusedBeforeAnythingIsWritten)
{
    support::ServiceCleanup cleanup;
    const std::string first = cleanup.Add(support::UniqueName("KvMv"));
    ASSERT_TRUE(support::CreateService(first, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       "C:\\windows\\system32\\svchost.exe"));
    const std::string made = cleanup.Add(support::UniqueName("KvMw"));
    const std::string program = Escaped(support::BinDir() + "\\kv_console.exe");
    const std::pair<std::string, std::string> rows[] = {
        {"\"AppThrottle\": \"1500\"", "hosted.AppThrottle: takes a whole number"},
        {"\"AppStopMethodSkip\": \"console\"", "hosted.AppStopMethodSkip: takes a whole number"},
        {"\"AppStopMethodSkip\": 16", "hosted.AppStopMethodSkip: takes the sum of the steps skipped"},
        {"\"AppExit\": {\"Default\": \"Explode\"}", "hosted.AppExit.Default: takes Restart, Ignore or Exit."},
        {"\"AppExit\": {\"Default\": \"Exit\", \"3\": \"Explode\"}", "hosted.AppExit.3: takes Restart"},
        {"\"AppExit\": \"Exit\"", "hosted.AppExit: takes an object"},
        {"\"AppPriority\": 12345", "hosted.AppPriority: takes a priority class"},
        {"\"AppAffinity\": \"many\"", "hosted.AppAffinity: takes a list of processors"},
        {"\"AppEnvironmentExtra\": [\"NOEQUALS\"]", "hosted.AppEnvironmentExtra: takes NAME=VALUE entries."},
        {"\"AppRestartDelay\": {\"$qword\": 1}", "hosted.AppRestartDelay: takes a whole number"},
        {"\"AppStdout\": 5", "hosted.AppStdout: takes a text"},
    };
    for (const auto& row : rows) {
        const std::vector<manifest::Entry> entries =
            Entries(Entry(first, "\"display\": \"Changed\"") + ", " +
                    Entry(made, "\"hosted\": {\"Application\": \"" + program + "\", " + row.first + "}"));
        const manifest::ApplyResult result = manifest::ApplyEntries(entries, Options());
        EXPECT_TRUE(result.refused) << row.first;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), result.failure.code) << row.first;
        EXPECT_EQ(0u, result.failure.message.find("Entry 2 (" + made + "), key " + row.second))
            << row.first << ": " << result.failure.message;
        std::string display;
        ASSERT_TRUE(support::ReadString(first, "DisplayName", display));
        EXPECT_EQ(first, display) << "nothing of the file written: " << row.first;
        EXPECT_FALSE(support::ServiceExists(made)) << row.first;
    }
}

TEST(ApplyManifest, EveryValueTypeAndSubkeyOfAProgramsParametersComesBackAsItWas)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvMt"));
    // A program named nssm.exe reads its Parameters key: export keeps it beside the path.
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, "C:\\tools\\nssm.exe"));
    const std::string parameters = name + "\\Parameters";
    const unsigned long long big = 5000000000ULL;
    const DWORD delay = 250;
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters, "Application", REG_EXPAND_SZ, std::string("C:\\app.exe", 11)));
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters, "AppRestartDelay", REG_DWORD, std::string((const char*)&delay, 4)));
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters, "KvBig", REG_QWORD, std::string((const char*)&big, 8)));
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters, "KvBytes", REG_BINARY, std::string("\x00\x01\xfe", 3)));
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters, "KvNone", REG_NONE, std::string()));
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters, "KvList", REG_MULTI_SZ, std::string("a\0b\0\0", 5)));
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters, "KvPlain", REG_SZ, std::string("plain\0", 6)));
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters, "$Dollar", REG_SZ, std::string("d\0", 2)));
    // The former events file and the hooks' subkey of the same name.
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters, "AppEvents", REG_EXPAND_SZ, std::string("C:\\ev.log\0", 10)));
    ASSERT_EQ(ERROR_SUCCESS,
              SetRaw(parameters + "\\AppEvents\\Start", "Pre", REG_EXPAND_SZ, std::string("C:\\pre.cmd\0", 11)));
    ASSERT_EQ(ERROR_SUCCESS,
              SetRaw(parameters + "\\AppEvents\\Start", "Post", REG_SZ, std::string("C:\\post.cmd\0", 12)));
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters + "\\AppExit", "", REG_SZ, std::string("Exit\0", 5)));
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(parameters + "\\AppExit", "3", REG_SZ, std::string("Restart\0", 8)));
    // An undo record beside Parameters is no value of the program's.
    ASSERT_EQ(ERROR_SUCCESS, SetRaw(name + "\\KorvaldHarden", "ObjectName", REG_SZ, std::string("LocalSystem\0", 12)));
    const support::KeyTree before = ParametersTree(name);

    const std::string exported = Export(name);
    EXPECT_NE(std::string::npos, exported.find("\"path\": \"C:\\\\tools\\\\nssm.exe\"")) << exported;
    EXPECT_NE(std::string::npos, exported.find("\"$qword\": 5000000000")) << exported;
    EXPECT_NE(std::string::npos, exported.find("\"$binary\": \"0001fe\"")) << exported;
    EXPECT_NE(std::string::npos, exported.find("\"$$Dollar\"")) << exported;
    EXPECT_EQ(std::string::npos, exported.find("KorvaldHarden")) << exported;

    support::DeleteService(name);
    WaitUntilGone(name);
    std::vector<manifest::Entry> entries;
    manifest::Error error;
    ASSERT_TRUE(manifest::Parse(exported, &entries, &error)) << error.message;
    const manifest::ApplyResult applied = manifest::ApplyEntries(entries, Options());
    ASSERT_EQ(1u, applied.done.size()) << applied.failure.message;
    EXPECT_EQ(manifest::Action::Created, applied.done[0].action);
    const support::KeyTree after = ParametersTree(name);
    EXPECT_EQ(before.size(), after.size());
    for (const auto& [place, value] : before) {
        const auto found = after.find(place);
        ASSERT_NE(after.end(), found) << place;
        EXPECT_EQ(value.first, found->second.first) << "the type of " << place;
        EXPECT_EQ(value.second, found->second.second) << "the bytes of " << place;
    }
    EXPECT_EQ(exported, Export(name));
    const manifest::ApplyResult again = manifest::ApplyEntries(entries, Options());
    ASSERT_EQ(1u, again.done.size()) << again.failure.message;
    EXPECT_EQ(manifest::Action::Unchanged, again.done[0].action);
}

TEST(ApplyManifest, AFailurePartwayReportsWhatWasWrittenOfTheEntryAndARerunRepairsIt)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvMp"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       "C:\\windows\\system32\\svchost.exe"));
    const std::vector<manifest::Entry> entries =
        Entries(Entry(name, "\"display\": \"Partway\", \"path\": \"" + std::string(kSvchost) +
                                "\", \"hosted\": {\"KvA\": 1, \"KvB\": 2}"));
    platform::InjectFault(platform::Call::RegSetValueEx, 2, ERROR_WRITE_FAULT);
    const manifest::ApplyResult failed = manifest::ApplyEntries(entries, Options());
    platform::ClearFaults();
    EXPECT_FALSE(failed.refused);
    EXPECT_TRUE(failed.done.empty());
    ASSERT_TRUE(failed.failedEntry);
    EXPECT_EQ(manifest::Action::Changed, failed.failedEntry->action);
    EXPECT_EQ((std::vector<std::string>{"display", "hosted.KvA"}), failed.failedEntry->fields);
    EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), failed.failure.code);
    EXPECT_EQ(0u, failed.failure.message.find("Entry 1 (" + name + "), key hosted.KvB: ")) << failed.failure.message;

    const manifest::ApplyResult repaired = manifest::ApplyEntries(entries, Options());
    ASSERT_EQ(1u, repaired.done.size()) << repaired.failure.message;
    EXPECT_EQ((std::vector<std::string>{"hosted.KvB"}), repaired.done[0].fields);
    const manifest::ApplyResult again = manifest::ApplyEntries(entries, Options());
    ASSERT_EQ(1u, again.done.size()) << again.failure.message;
    EXPECT_EQ(manifest::Action::Unchanged, again.done[0].action);
}

TEST(ApplyManifest, TheLogonRightIsGrantedOnEveryRunThatNamesTheAccount)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvMl"));
    char userName[256] = {};
    DWORD userSize = sizeof(userName);
    ASSERT_TRUE(::GetUserNameA(userName, &userSize));
    const std::vector<manifest::Entry> entries =
        Entries(Entry(name, "\"path\": \"" + std::string(kSvchost) + "\", \"account\": \".\\\\" + userName +
                                "\", \"password_env\": \"KV_PASSWORD\""));
    manifest::ApplyOptions options = Options();
    options.environment = [](const std::string&, std::string* value) {
        *value = "secret";
        return true;
    };
    const manifest::ApplyResult created = manifest::ApplyEntries(entries, options);
    ASSERT_EQ(1u, created.done.size()) << created.failure.message;

    // A grant that fails on a run that changes nothing else is still reported...
    platform::InjectFault(platform::Call::LsaAddAccountRights, 0, ERROR_ACCESS_DENIED);
    const manifest::ApplyResult failed = manifest::ApplyEntries(entries, options);
    platform::ClearFaults();
    ASSERT_TRUE(failed.failedEntry) << "a service left without the right fails 1069 at its start";
    EXPECT_EQ(manifest::Action::Unchanged, failed.failedEntry->action);
    EXPECT_TRUE(failed.failedEntry->fields.empty());
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), failed.failure.code);
    EXPECT_NE(std::string::npos, failed.failure.message.find("key account")) << failed.failure.message;

    // ...and the next run grants it.
    platform::ResetCallLog();
    const manifest::ApplyResult repaired = manifest::ApplyEntries(entries, options);
    ASSERT_EQ(1u, repaired.done.size()) << repaired.failure.message;
    EXPECT_FALSE(repaired.failedEntry);
    EXPECT_EQ(manifest::Action::Unchanged, repaired.done[0].action);
    EXPECT_EQ(1u, Count(platform::Call::LsaAddAccountRights));
}

TEST(ApplyManifest, CheckAsksForTheRightsOfTheRealRunAndNamesTheFirstEntryItCouldNotChange)
{
    support::ServiceCleanup cleanup;
    const std::string same = cleanup.Add(support::UniqueName("KvMs"));
    const std::string changed = cleanup.Add(support::UniqueName("KvMc"));
    for (const std::string& name : {same, changed})
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                           "C:\\windows\\system32\\svchost.exe"));
    const std::vector<manifest::Entry> entries =
        Entries(Entry(same, "\"start\": \"demand\"") + ", " + Entry(changed, "\"display\": \"Not for a user\"") + ", " +
                Entry(support::UniqueName("KvMn"), "\"path\": \"C:\\\\x.exe\""));

    const manifest::ApplyResult asAdministrator = manifest::ApplyEntries(entries, Options(true));
    EXPECT_FALSE(asAdministrator.failedEntry) << asAdministrator.failure.message;
    EXPECT_EQ(3u, asAdministrator.done.size());

    platform::SetStandardUser(true);
    const manifest::ApplyResult asUser = manifest::ApplyEntries(entries, Options(true));
    platform::SetStandardUser(false);
    EXPECT_FALSE(asUser.refused);
    ASSERT_EQ(1u, asUser.done.size());
    EXPECT_EQ(manifest::Action::Unchanged, asUser.done[0].action);
    ASSERT_TRUE(asUser.failedEntry) << "a dry run promises only what the run could do";
    EXPECT_EQ(changed, asUser.failedEntry->name);
    EXPECT_EQ(manifest::Action::Changed, asUser.failedEntry->action);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), asUser.failure.code);
    EXPECT_EQ(0u, asUser.failure.message.find("Entry 2 (" + changed + "): ")) << asUser.failure.message;
    std::string display;
    ASSERT_TRUE(support::ReadString(changed, "DisplayName", display));
    EXPECT_EQ(changed, display);
}

// A password written again alone (--set-passwords, the account as it is) is
// a change of the service's configuration: --check asks for that right too.
TEST(ApplyManifest, CheckAsksForTheRightToWriteAPasswordAlone)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvMp"));
    // An account the system knows, so that the logon right's grant would go through.
    char userName[256] = {};
    DWORD userSize = sizeof(userName);
    ASSERT_TRUE(::GetUserNameA(userName, &userSize));
    const std::string account = std::string(".\\") + userName;
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       "C:\\windows\\system32\\svchost.exe"));
    {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_CHANGE_CONFIG);
        ASSERT_TRUE(platform::ChangeServiceConfigA(service.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                                   SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr,
                                                   account.c_str(), L"old", nullptr));
    }
    const std::vector<manifest::Entry> entries =
        Entries(Entry(name, "\"account\": \".\\\\" + std::string(userName) + "\", \"password_env\": \"KV_PASSWORD\""));
    manifest::ApplyOptions options = Options(true);
    options.setPasswords = true;
    options.environment = [](const std::string&, std::string* value) {
        *value = "new";
        return true;
    };
    const manifest::ApplyResult asAdministrator = manifest::ApplyEntries(entries, options);
    EXPECT_FALSE(asAdministrator.failedEntry) << asAdministrator.failure.message;
    ASSERT_EQ(1u, asAdministrator.done.size());
    EXPECT_EQ(std::vector<std::string>{"password_env"}, asAdministrator.done[0].fields);

    platform::SetStandardUser(true);
    const manifest::ApplyResult asUser = manifest::ApplyEntries(entries, options);
    platform::SetStandardUser(false);
    ASSERT_TRUE(asUser.failedEntry) << "a dry run promises only what the run could do";
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), asUser.failure.code);
    // Refused at the service, before the logon right's turn.
    EXPECT_EQ(std::string::npos, asUser.failure.message.find("key account")) << asUser.failure.message;
}

// The logon right is granted on every run that names the account, even one
// that changes nothing else: a dry run opens the authority as the grant does,
// so that a user who may not grant it is told so.
TEST(ApplyManifest, CheckAsksForTheRightToGrantTheLogonRight)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvMg"));
    char userName[256] = {};
    DWORD userSize = sizeof(userName);
    ASSERT_TRUE(::GetUserNameA(userName, &userSize));
    const std::vector<manifest::Entry> entries =
        Entries(Entry(name, "\"path\": \"" + std::string(kSvchost) + "\", \"account\": \".\\\\" + userName +
                                "\", \"password_env\": \"KV_PASSWORD\""));
    manifest::ApplyOptions options = Options();
    options.environment = [](const std::string&, std::string* value) {
        *value = "secret";
        return true;
    };
    ASSERT_EQ(1u, manifest::ApplyEntries(entries, options).done.size());

    options.check = true;
    const manifest::ApplyResult asAdministrator = manifest::ApplyEntries(entries, options);
    EXPECT_FALSE(asAdministrator.failedEntry) << asAdministrator.failure.message;
    ASSERT_EQ(1u, asAdministrator.done.size());
    EXPECT_EQ(manifest::Action::Unchanged, asAdministrator.done[0].action);

    platform::SetStandardUser(true);
    const manifest::ApplyResult asUser = manifest::ApplyEntries(entries, options);
    platform::SetStandardUser(false);
    ASSERT_TRUE(asUser.failedEntry) << "a dry run promises only what the run could do";
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), asUser.failure.code);
    EXPECT_NE(std::string::npos, asUser.failure.message.find("key account")) << asUser.failure.message;
    EXPECT_EQ(0, platform::OpenLsaHandleCount());
}

TEST(ApplyManifest, RunningStartsOrStopsTheServiceAndAChangeItTakesOnlyAtAStartIsReportedOrRestarted)
{
    support::TestService service(KORVALD_BIN_DIR, support::UniqueName("KvMr"), "--accept both");
    ASSERT_TRUE(service.installed());
    const std::string name = service.name();
    std::string path;
    ASSERT_TRUE(support::ReadString(name, "ImagePath", path));
    const std::string program = "\"path\": \"" + Escaped(path) + "\"";

    const manifest::ApplyResult started = manifest::ApplyEntries(Entries(Entry(name, "\"running\": true")), Options());
    ASSERT_EQ(1u, started.done.size()) << started.failure.message;
    EXPECT_EQ(std::vector<std::string>{"running"}, started.done[0].fields);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service.State()) << "waited for, as --wait does";
    EXPECT_FALSE(started.done[0].restartNeeded);

    // A value its program reads at its start: the running service is told to restart...
    const manifest::ApplyResult told = manifest::ApplyEntries(
        Entries(Entry(name, program + ", \"running\": true, \"hosted\": {\"KvSetting\": 1}")), Options());
    ASSERT_EQ(1u, told.done.size()) << told.failure.message;
    EXPECT_EQ(std::vector<std::string>{"hosted.KvSetting"}, told.done[0].fields);
    EXPECT_TRUE(told.done[0].restartNeeded);
    EXPECT_EQ(std::vector<DWORD>(), service.Controls()) << "not restarted unasked";

    // ...or restarted with --restart.
    manifest::ApplyOptions restart = Options();
    restart.restart = true;
    const manifest::ApplyResult restarted =
        manifest::ApplyEntries(Entries(Entry(name, program + ", \"hosted\": {\"KvSetting\": 2}")), restart);
    ASSERT_EQ(1u, restarted.done.size()) << restarted.failure.message;
    EXPECT_FALSE(restarted.done[0].restartNeeded);
    EXPECT_EQ(std::vector<DWORD>{SERVICE_CONTROL_STOP}, service.Controls());
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service.State());

    const manifest::ApplyResult stopped = manifest::ApplyEntries(Entries(Entry(name, "\"running\": false")), Options());
    ASSERT_EQ(1u, stopped.done.size()) << stopped.failure.message;
    EXPECT_EQ(std::vector<std::string>{"running"}, stopped.done[0].fields);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), service.State());
    const manifest::ApplyResult again = manifest::ApplyEntries(Entries(Entry(name, "\"running\": false")), Options());
    ASSERT_EQ(1u, again.done.size()) << again.failure.message;
    EXPECT_EQ(manifest::Action::Unchanged, again.done[0].action);
    EXPECT_EQ(std::string::npos, Export(name).find("running")) << "export writes no running";
}

TEST(ApplyManifest, AStartThatDoesNotComeInTimeFailsWith1053)
{
    support::TestService service(KORVALD_BIN_DIR, support::UniqueName("KvMd"), "--start-delay 5000");
    ASSERT_TRUE(service.installed());
    manifest::ApplyOptions options = Options();
    options.waitSeconds = 1;
    const manifest::ApplyResult result =
        manifest::ApplyEntries(Entries(Entry(service.name(), "\"running\": true")), options);
    ASSERT_TRUE(result.failedEntry);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT), result.failure.code);
    EXPECT_EQ(0u, result.failure.message.find("Entry 1 (" + service.name() + "), key running: "))
        << result.failure.message;
    EXPECT_TRUE(result.failedEntry->fields.empty());
    EXPECT_TRUE(service.WaitForState(SERVICE_RUNNING));
}
} // namespace
