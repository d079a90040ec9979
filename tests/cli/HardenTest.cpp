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

} // namespace
