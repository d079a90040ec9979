// korvaldc harden under Wine itself: the system answers 124 to setting the
// SID type and the privileges and keeps no file entry it is given (a file's
// DACL reads back as its Unix mode), so those steps are told as not
// supported and left out, and the rest is carried out with exit code 0.
// Wine ignores the account a service runs as: a hardened hosted service still
// starts, runs its program and writes its log, and --undo puts the account back.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "cli/Korvaldc.h"
#include "support/Files.h"
#include "support/Names.h"
#include "support/Nssm.h"
#include "support/Registry.h"
#include "support/Scm.h"

namespace
{

std::string Account(const std::string& name)
{
    std::string account;
    support::ReadString(name, "ObjectName", account);
    return account;
}

bool LogHasLines(const std::string& path)
{
    for (int i = 0; i < 200; ++i) {
        const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER size = {};
            ::GetFileSizeEx(file, &size);
            ::CloseHandle(file);
            if (size.QuadPart > 0)
                return true;
        }
        ::Sleep(100);
    }
    return false;
}

TEST(Harden, UnderWineTheRestIsDoneAndTheServiceStillRuns)
{
    support::ServiceCleanup cleanup;
    support::UnixTempFolder folder;
    const std::string name = cleanup.Add(support::UniqueName("KvHdn"));
    const std::string log = folder.File("out.log");
    ASSERT_EQ(0u,
              cli::Korvaldc({"host", name, support::BinDir() + "\\kv_console.exe", "--", "--interval", "50"}).exitCode);
    ASSERT_EQ(0u, cli::Korvaldc({"set", name, "stdout", log}).exitCode);

    const cli::Run check = cli::Korvaldc({"harden", name, "--check", "--json"});
    ASSERT_EQ(0u, check.exitCode) << check.err;
    const nlohmann::json plan = nlohmann::json::parse(check.out);
    ASSERT_EQ(1u, plan.size()) << check.out;
    EXPECT_EQ("NT SERVICE\\" + name, plan[0]["account"]);
    // Wine answers 124 to reading them: the system keeps no SID type nor privileges.
    EXPECT_TRUE(plan[0]["sid_type"].is_null()) << check.out;
    EXPECT_TRUE(plan[0]["required_privileges"].is_null()) << check.out;
    EXPECT_EQ(true, plan[0]["changed"]);
    EXPECT_EQ("LocalSystem", Account(name)) << "--check changed the account";

    const cli::Run done = cli::Korvaldc({"harden", name});
    ASSERT_EQ(0u, done.exitCode) << done.err;
    EXPECT_NE(std::string::npos, done.out.find(name + ": SID type: not supported by this system; left out."))
        << done.out;
    EXPECT_NE(std::string::npos,
              done.out.find(name + ": required privileges: not supported by this system; left out."));
    EXPECT_NE(std::string::npos, done.out.find(name + ": account: LocalSystem -> NT SERVICE\\" + name));
    EXPECT_EQ(std::string::npos, done.out.find("SID type: none")) << "a step Wine refused told as done";
    EXPECT_EQ("NT SERVICE\\" + name, Account(name));

    ASSERT_EQ(0u, cli::Korvaldc({"start", name, "--wait"}).exitCode);
    EXPECT_TRUE(LogHasLines(log)) << "the hardened service wrote no log";
    ASSERT_EQ(0u, cli::Korvaldc({"stop", name, "--wait"}).exitCode);

    const cli::Run undone = cli::Korvaldc({"harden", name, "--undo"});
    ASSERT_EQ(0u, undone.exitCode) << undone.err;
    EXPECT_EQ("LocalSystem", Account(name));
    EXPECT_FALSE(support::ServiceKeyExists(name + "\\KorvaldHarden"));
    // The record lived beside Parameters, never in what export writes.
    const cli::Run again = cli::Korvaldc({"harden", name, "--undo"});
    EXPECT_EQ(87u, again.exitCode);
}

TEST(Harden, ARefusedServiceChangesNothing)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvHdnNo"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       "C:\\windows\\system32\\svchost.exe -k netsvcs"));
    const cli::Run ran = cli::Korvaldc({"harden", name});
    EXPECT_EQ(87u, ran.exitCode);
    EXPECT_NE(std::string::npos, ran.err.find("lies under the Windows folder")) << ran.err;
    EXPECT_EQ("LocalSystem", Account(name));
    EXPECT_FALSE(support::ServiceKeyExists(name + "\\KorvaldHarden"));
}

// Install and adopt make the service hardened from the start.
TEST(Harden, InstallAndAdoptHardenWhatTheyMake)
{
    support::ServiceCleanup cleanup;
    const std::string program = support::BinDir() + "\\kv_console.exe";
    const std::string hosted = cleanup.Add(support::UniqueName("KvHdnI"));
    const cli::Run install = cli::Korvaldc({"host", hosted, program, "--harden"});
    ASSERT_EQ(0u, install.exitCode) << install.err;
    EXPECT_NE(std::string::npos, install.out.find(hosted + ": account: LocalSystem -> NT SERVICE\\" + hosted))
        << install.out;
    EXPECT_EQ("NT SERVICE\\" + hosted, Account(hosted));

    const std::string named = support::UniqueName("KvHdnA");
    const cli::Run refused =
        cli::Korvaldc({"install", named, program, "--not-hosted", "--account", ".\\someone", "--harden"});
    EXPECT_EQ(87u, refused.exitCode);
    EXPECT_FALSE(support::ServiceExists(named)) << "refused, yet installed";

    ASSERT_EQ("", support::NssmMissing());
    support::NssmService nssm(support::UniqueName("KvHdnN"), program, {"--interval", "50"});
    ASSERT_TRUE(nssm.installed());
    const cli::Run adopt = cli::Korvaldc({"adopt", nssm.name(), "--harden", "--json"});
    ASSERT_EQ(0u, adopt.exitCode) << adopt.err;
    EXPECT_EQ(nssm.name(), nlohmann::json::parse(adopt.out)["name"]) << "one JSON document";
    EXPECT_EQ("NT SERVICE\\" + nssm.name(), Account(nssm.name()));
    EXPECT_EQ(0u, cli::Korvaldc({"harden", nssm.name(), "--undo"}).exitCode);
}

std::string Escaped(const std::string& path)
{
    std::string escaped;
    for (const char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

// "harden": true in the services file: apply hardens the entry once it made
// or left it so, --check shows the plan, and export writes no harden.
TEST(Harden, ApplyHardensTheEntriesThatAskAndExportLeavesItOut)
{
    support::ServiceCleanup cleanup;
    const std::string program = support::BinDir() + "\\kv_console.exe";
    const std::string made = cleanup.Add(support::UniqueName("KvHdnF"));
    const std::string file = "{\"korvald\": 1, \"services\": [{\"name\": \"" + made +
                             "\", \"hosted\": {\"Application\": \"" + Escaped(program) +
                             "\", \"AppParameters\": \"--interval 50\"}, \"harden\": true}]}";

    const cli::Run planned = cli::Korvaldc({"apply", "-", "--check"}, cli::Input::Text, file);
    ASSERT_EQ(0u, planned.exitCode) << planned.err;
    EXPECT_EQ(0u, planned.out.find(made + ": created\r\n" + made + ": hardened once made.")) << planned.out;
    EXPECT_FALSE(support::ServiceExists(made));

    const cli::Run applied = cli::Korvaldc({"apply", "-"}, cli::Input::Text, file);
    ASSERT_EQ(0u, applied.exitCode) << applied.err;
    EXPECT_EQ(0u, applied.out.find(made + ": created\r\n")) << applied.out;
    EXPECT_NE(std::string::npos, applied.out.find(made + ": account: LocalSystem -> NT SERVICE\\" + made))
        << applied.out;
    EXPECT_EQ("NT SERVICE\\" + made, Account(made));

    // A second run leaves the account; Wine keeps no file entry it is given,
    // so there the plan still names the grants.
    const cli::Run again = cli::Korvaldc({"apply", "-", "--check", "--json"}, cli::Input::Text, file);
    ASSERT_EQ(0u, again.exitCode) << again.err;
    const nlohmann::json report = nlohmann::json::parse(again.out);
    ASSERT_EQ(1u, report["services"].size());
    EXPECT_EQ("unchanged", report["services"][0]["action"]);
    EXPECT_EQ("NT SERVICE\\" + made, report["services"][0]["harden"]["account"]);
    const cli::Run told = cli::Korvaldc({"apply", "-"}, cli::Input::Text, file);
    ASSERT_EQ(0u, told.exitCode) << told.err;
    EXPECT_EQ(0u, told.out.find(made + ": unchanged\r\n")) << told.out;
    EXPECT_EQ(std::string::npos, told.out.find("account:")) << told.out;

    const cli::Run exported = cli::Korvaldc({"export", made});
    ASSERT_EQ(0u, exported.exitCode) << exported.err;
    EXPECT_EQ(std::string::npos, exported.out.find("\"harden\"")) << exported.out;
    EXPECT_EQ(std::string::npos, exported.out.find("KorvaldHarden")) << exported.out;

    // An entry the file leaves as it is still gets hardened when it asks.
    const std::string kept = cleanup.Add(support::UniqueName("KvHdnK"));
    ASSERT_EQ(0u, cli::Korvaldc({"host", kept, program, "--", "--interval", "50"}).exitCode);
    const std::string keep = "{\"korvald\": 1, \"services\": [{\"name\": \"" + kept + "\", \"harden\": true}]}";
    const cli::Run shown = cli::Korvaldc({"apply", "-", "--check"}, cli::Input::Text, keep);
    ASSERT_EQ(0u, shown.exitCode) << shown.err;
    EXPECT_EQ(0u, shown.out.find(kept + ": unchanged\r\n")) << shown.out;
    EXPECT_NE(std::string::npos, shown.out.find(kept + ": account: LocalSystem -> NT SERVICE\\" + kept));
    EXPECT_EQ("LocalSystem", Account(kept)) << "--check changed the account";
    const cli::Run hardened = cli::Korvaldc({"apply", "-", "--json"}, cli::Input::Text, keep);
    ASSERT_EQ(0u, hardened.exitCode) << hardened.err;
    EXPECT_EQ(true, nlohmann::json::parse(hardened.out)["changed"]) << hardened.out;
    EXPECT_EQ("NT SERVICE\\" + kept, Account(kept));
    EXPECT_EQ(0u, cli::Korvaldc({"harden", kept, "--undo"}).exitCode);
}
} // namespace
