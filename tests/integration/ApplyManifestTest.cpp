// The apply routine against Wine's service manager and registry, in-process,
// so that the platform layer's call log and faults show what it writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "platform/Faults.h"
#include "services/manifest/ManifestCommands.h"
#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"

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
