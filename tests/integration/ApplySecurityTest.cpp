// A service's security descriptor (its DACL in SDDL) through korvaldc set,
// config, export and apply run in-process, with the platform layer keeping
// it as Windows does (Wine answers a bare "D:" to every read and drops every
// write); and the write itself against Wine's own answer, which must fail.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli/Verbs.h"
#include "integration/Harness.h"
#include "integration/StreamCapture.h"
#include "platform/Faults.h"
#include "platform/KeptConfig.h"
#include "platform/Scm.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"
#include "services/scm/ServiceSecurity.h"

namespace
{
using Json = nlohmann::json;

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";
// Administrators and the system only, by numbers: the system spells it with letters.
const char kLocked[] = "D:(A;;0x10000000;;;S-1-5-18)(A;;0x10000000;;;S-1-5-32-544)";
const char kLockedSpelled[] = "D:(A;;GA;;;SY)(A;;GA;;;BA)";

struct Output {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Output Capture(const std::function<int()>& verb)
{
    Output output;
    harness::StreamCapture out(stdout);
    harness::StreamCapture err(stderr);
    output.exitCode = verb();
    output.out = out.Text();
    output.err = err.Text();
    return output;
}

std::string Canonical(const std::string& sddl)
{
    std::string canonical, problem;
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::CanonicalDacl(sddl, &canonical, &problem)) << sddl << problem;
    return canonical;
}

// The D: part of Windows' descriptor of a new service.
std::string NewServiceDacl()
{
    const std::wstring whole = platform::kNewServiceSecurity;
    return Canonical(std::string(whole.begin() + static_cast<std::ptrdiff_t>(whole.find(L"D:")), whole.end()));
}

class ApplySecurityTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        platform::SetKeepExtendedConfig(true);
        name = cleanup.Add(support::UniqueName("KvSec"));
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
        char folder[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, folder);
        ::GetTempFileNameA(folder, "kvs", 0, file);
    }
    void TearDown() override
    {
        ::DeleteFileA(file);
        harness::PlatformTest::TearDown();
    }

    Output Apply(const std::string& services)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << R"({"korvald": 1, "services": [)" << services << "]}";
        ApplyRequest request;
        request.file = file;
        return Capture([&] { return RunApply(request); });
    }

    Output Export(const std::vector<std::string>& names)
    {
        ExportRequest request;
        request.names = names;
        return Capture([&] { return RunExport(request); });
    }

    Output Set(const std::string& sddl)
    {
        SetRequest request{name, "security", {sddl}};
        return Capture([&] { return RunSet(request); });
    }

    scm::ConfigItem<std::string> Read()
    {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        return scm::ReadServiceSecurity(scm.get(), name);
    }

    support::ServiceCleanup cleanup;
    std::string name;
    char file[MAX_PATH] = {};
};

TEST_F(ApplySecurityTest, SetWritesTheDaclConfigShowsItAndApplyComparesItInTheSystemsSpelling)
{
    const Output shown = Capture([&] { return RunConfig(name, true); });
    ASSERT_EQ(0, shown.exitCode) << shown.err;
    EXPECT_EQ(NewServiceDacl(), Json::parse(shown.out)["security"]);

    const Output set = Set(kLocked);
    ASSERT_EQ(0, set.exitCode) << set.err;
    ASSERT_TRUE(Read().Available());
    EXPECT_EQ(Canonical(kLockedSpelled), Read().value);
    const Output text = Capture([&] { return RunConfig(name, false); });
    EXPECT_NE(std::string::npos, text.out.find("Security: " + Canonical(kLockedSpelled) + "\n")) << text.out;

    // The same DACL spelt otherwise is no change, and nothing is written.
    platform::ResetCallLog();
    const Output same = Apply(R"({"name": ")" + name + R"(", "security": ")" + kLockedSpelled + R"("})");
    EXPECT_EQ(0, same.exitCode) << same.err;
    EXPECT_EQ(name + ": unchanged\n", same.out);
    const std::vector<platform::Call>& log = platform::CallLog();
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), platform::Call::SetServiceObjectSecurity));

    // Another one is; a running service needs no restart for it.
    const Output changed = Apply(R"({"name": ")" + name + R"x(", "security": "D:(A;;GA;;;SY)"})x");
    EXPECT_EQ(0, changed.exitCode) << changed.err;
    EXPECT_EQ(name + ": changed: security\n", changed.out);
    EXPECT_EQ(Canonical("D:(A;;GA;;;SY)"), Read().value);
    // The owner and the group stay the system's.
    const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, READ_CONTROL);
    std::vector<BYTE> descriptor;
    ASSERT_EQ(
        static_cast<DWORD>(ERROR_SUCCESS),
        scm::QueryObjectSecurity(service.get(), OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, &descriptor));
    LPSTR owner = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorA(
        descriptor.data(), SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, &owner, nullptr));
    EXPECT_STREQ("O:SYG:SY", owner);
    ::LocalFree(owner);

    // An owner, a group or a system ACL is refused before anything is written.
    for (const char* refused : {"O:BAD:(A;;GA;;;BA)", "D:(A;;GA;;;BA)S:(AU;FA;GA;;;WD)", "D:(A;;GA;;;NOBODY)"}) {
        const Output run = Set(refused);
        EXPECT_EQ(ERROR_INVALID_PARAMETER, run.exitCode) << refused;
        EXPECT_NE(std::string::npos, run.err.find("security takes the D: part")) << run.err;
    }
    EXPECT_EQ(Canonical("D:(A;;GA;;;SY)"), Read().value);
}

// On a machine holding the kinds of entries the file knows, with every
// extended item kept as Windows keeps it, export, apply on the emptied
// machine and export again give the same file, DACLs included.
TEST_F(ApplySecurityTest, ExportApplyAndExportAgainIsTheSameFile)
{
    const std::string shared = cleanup.Add(support::UniqueName("KvSecS"));
    ASSERT_TRUE(support::CreateService(shared, SERVICE_WIN32_SHARE_PROCESS, SERVICE_AUTO_START, kSvchost));
    ASSERT_EQ(0, Set(kLocked).exitCode);
    SetRequest privileges{shared, "privileges", {"SeBackupPrivilege"}};
    ASSERT_EQ(0, Capture([&] { return RunSet(privileges); }).exitCode);
    SetRequest recovery{shared, "recovery", {"restart/1000", "reset=60"}};
    ASSERT_EQ(0, Capture([&] { return RunSet(recovery); }).exitCode);

    const std::vector<std::string> names = {name, shared};
    const Output exported = Export(names);
    ASSERT_EQ(0, exported.exitCode) << exported.err;
    const Json parsed = Json::parse(exported.out);
    ASSERT_EQ(2u, parsed["services"].size()) << exported.out;
    EXPECT_EQ(Json(Canonical(kLockedSpelled)), parsed["services"][0].value("security", Json())) << exported.out;
    EXPECT_EQ(Json(NewServiceDacl()), parsed["services"][1].value("security", Json())) << exported.out;

    for (const std::string& each : names) {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), each, DELETE);
        ASSERT_TRUE(platform::DeleteService(service.get())) << each;
    }
    for (const std::string& each : names)
        for (int i = 0; i < 200 && support::ServiceExists(each); ++i)
            Sleep(100);

    std::ofstream(file, std::ios::binary | std::ios::trunc) << exported.out;
    ApplyRequest request;
    request.file = file;
    const Output applied = Capture([&] { return RunApply(request); });
    ASSERT_EQ(0, applied.exitCode) << applied.err;
    const Output again = Export(names);
    ASSERT_EQ(0, again.exitCode) << again.err;
    EXPECT_EQ(exported.out, again.out);
}

// Wine answers a descriptor without an owner to every read and takes every
// write without keeping it: the read says the system keeps none (50), and a
// write the system took but did not keep fails at its read-back with 50.
TEST_F(ApplySecurityTest, OnWineNoneIsKeptAndAWriteThatDoesNotStickFailsWith50)
{
    const scm::ConfigItem<std::string> kept = Read();
    ASSERT_TRUE(kept.Available());
    scm::ServiceConfig current;
    current.security = kept;
    scm::ServiceConfig desired = current;
    desired.security.value = Canonical(kLockedSpelled);

    platform::SetKeepExtendedConfig(false);
    const scm::ConfigItem<std::string> onWine = Read();
    EXPECT_EQ(scm::ItemState::NotSupported, onWine.state);
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), onWine.error);

    const std::vector<scm::ConfigPart> parts = scm::PartsToWrite(current, desired, nullptr);
    ASSERT_EQ(std::vector<scm::ConfigPart>{scm::ConfigPart::Security}, parts);
    const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    const platform::ScHandle service =
        scm::OpenNamedService(scm.get(), name, scm::WriteAccess(parts, current, desired));
    ASSERT_TRUE(service);
    const scm::WriteResult result = scm::WriteServiceConfig(service.get(), current, desired, nullptr);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(scm::ConfigPart::Security, result.failedPart);
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), result.error);
    EXPECT_TRUE(result.unsupported.empty());

    // korvaldc set says so before writing, naming the setting.
    const Output set = Set(kLocked);
    EXPECT_EQ(ERROR_NOT_SUPPORTED, set.exitCode);
    EXPECT_NE(std::string::npos, set.err.find("the security descriptor: Not supported by this system.")) << set.err;
}

} // namespace
