// korvaldc harden run in-process on the test platform, which keeps the SID
// type, the required privileges and each file's and key's DACL as Windows
// does (Wine keeps none of them): the plan, its carrying out, a failure at
// each step undone, the undo from the record alone, and a second run that
// finds nothing to change.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Verbs.h"
#include "integration/Harness.h"
#include "integration/StreamCapture.h"
#include "platform/ObjectSecurity.h"
#include "platform/Security.h"
#include "services/audit/AccessRules.h"
#include "services/audit/HardenRules.h"
#include "services/audit/ServiceSid.h"
#include "services/commands/Harden.h"
#include "services/hosting/HostedSettings.h"
#include "services/scm/ScmQueries.h"
#include "support/Files.h"
#include "support/TestService.h"

namespace
{

struct Ran {
    int exitCode = 0;
    std::string out;
    std::string err;
};

Ran Harden(std::vector<std::string> names, bool check = false, bool json = false, bool undo = false,
           bool restart = false, std::vector<std::string> writable = {})
{
    HardenRequest request;
    request.names = std::move(names);
    request.check = check;
    request.json = json;
    request.undo = undo;
    request.restart = restart;
    request.writable = std::move(writable);
    Ran ran;
    harness::StreamCapture err(stderr);
    {
        harness::StreamCapture out(stdout);
        ran.exitCode = RunHarden(request);
        ran.out = out.Text();
    }
    ran.err = err.Text();
    return ran;
}

std::string Account(const std::string& name)
{
    std::string account;
    support::ReadString(name, "ObjectName", account);
    return account;
}

// The SID type and the privileges as the platform layer answers them.
struct Extended {
    DWORD sidType = 0;
    std::vector<std::string> privileges;
};

Extended ReadExtended(const std::string& name)
{
    Extended read;
    const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
    const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_QUERY_CONFIG);
    scm::ScmRecord record;
    EXPECT_EQ(ERROR_SUCCESS, scm::QueryConfig2(service.get(), SERVICE_CONFIG_SERVICE_SID_INFO, &record));
    read.sidType = record.As<SERVICE_SID_INFO>().dwServiceSidType;
    EXPECT_EQ(ERROR_SUCCESS, scm::QueryConfig2(service.get(), SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, &record));
    for (const char* entry = record.As<SERVICE_REQUIRED_PRIVILEGES_INFOA>().pmszRequiredPrivileges; entry && *entry;
         entry += strlen(entry) + 1)
        read.privileges.push_back(entry);
    return read;
}

// The entries of the object's DACL for the service's own SID, as "mask/flags".
std::vector<std::string> EntriesFor(const std::string& name, const std::string& path, SE_OBJECT_TYPE type)
{
    std::vector<std::string> entries;
    const std::wstring wide(path.begin(), path.end());
    platform::SecurityDescriptor descriptor;
    PACL dacl = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, platform::GetNamedSecurityInfoW(wide.c_str(), type, DACL_SECURITY_INFORMATION, nullptr,
                                                             nullptr, &dacl, nullptr, descriptor.put()))
        << path;
    audit::ParsedDescriptor parsed;
    if (!descriptor || !audit::ParseDescriptor(static_cast<const uint8_t*>(descriptor.get()),
                                               ::GetSecurityDescriptorLength(descriptor.get()), &parsed))
        return entries;
    const std::string sid = audit::ServiceSid(name);
    for (const audit::AceEntry& ace : parsed.aces)
        if (ace.sid == sid)
            entries.push_back(std::to_string(ace.mask) + "/" + std::to_string(ace.flags));
    return entries;
}

// A grant as the JSON shows it.
std::string Grant(const std::string& path, const char* rights)
{
    std::string escaped;
    for (const char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "{\"path\":\"" + escaped + "\",\"rights\":\"" + rights + "\"}";
}

bool HasRecord(const std::string& name)
{
    HKEY key = nullptr;
    const std::string path = support::ServiceKeyPath(name) + "\\" + commands::kHardenRecordKey;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

class HardenTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        platform::SetKeepExtendedConfig(true);
        platform::SetKeepObjectSecurity(true);
        ASSERT_TRUE(::CreateDirectoryA(folder.File("logs").c_str(), nullptr));
        program = support::BinPath("kv_console.exe");
        // A hosted service runs the host's copy in the Program Files folder.
        host = support::ProgramFilesHost();
        if (::GetFileAttributesA(host.c_str()) == INVALID_FILE_ATTRIBUTES) {
            placedHost = true;
            ::CreateDirectoryA(host.substr(0, host.rfind('\\')).c_str(), nullptr);
            ASSERT_TRUE(::CopyFileA(support::BinPath("korvaldc.exe").c_str(), host.c_str(), TRUE));
        }
    }
    void TearDown() override
    {
        for (const std::string& name : made)
            support::DeleteService(name);
        // The folder takes its files alone with it: a folder left behind
        // would meet the next test whose process has this one's id.
        ::RemoveDirectoryA(folder.File("logs").c_str());
        if (placedHost)
            support::RemoveProgramFilesHost();
        platform::SetKeepObjectSecurity(false);
        harness::PlatformTest::TearDown();
    }

    // A hosted service: korvaldc.exe runs kv_console.exe in the folder, its
    // output in the folder's logs. Its Parameters key readable by
    // administrators and the system alone, as an administrator may have made it.
    std::string MakeHosted()
    {
        const std::string name = support::UniqueName("KvHarden");
        made.push_back(name);
        EXPECT_TRUE(
            support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, "\"" + host + "\" host"));
        hosted::SettingsChange change;
        change.Set(hosted::kApplication, program);
        change.Set(hosted::kAppDirectory, folder.Path());
        change.Set(hosted::kAppStdout, folder.File("logs\\out.log"));
        EXPECT_EQ(ERROR_SUCCESS, hosted::WriteSettingsChange(name, change));
        LockParameters(name);
        return name;
    }

    void LockParameters(const std::string& name)
    {
        PSECURITY_DESCRIPTOR sd = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)",
                                                                           SDDL_REVISION_1, &sd, nullptr));
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        ::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
        std::wstring key = L"MACHINE\\" + Wide(hosted::ParametersKeyPath(name));
        EXPECT_EQ(ERROR_SUCCESS, platform::SetNamedSecurityInfoW(&key[0], SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION,
                                                                 nullptr, nullptr, dacl, nullptr));
        ::LocalFree(sd);
    }

    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
    std::string ParametersObject(const std::string& name) { return "MACHINE\\" + hosted::ParametersKeyPath(name); }

    // Nothing of harden left on the service: Local System, no SID type, no
    // privileges, no entry for its SID, no record.
    void ExpectUntouched(const std::string& name)
    {
        EXPECT_EQ("LocalSystem", Account(name));
        const Extended extended = ReadExtended(name);
        EXPECT_EQ(static_cast<DWORD>(SERVICE_SID_TYPE_NONE), extended.sidType);
        EXPECT_TRUE(extended.privileges.empty());
        for (const std::string& path : {host, program, folder.Path(), folder.File("logs")})
            EXPECT_TRUE(EntriesFor(name, path, SE_FILE_OBJECT).empty()) << path;
        EXPECT_TRUE(EntriesFor(name, ParametersObject(name), SE_REGISTRY_KEY).empty());
        EXPECT_FALSE(HasRecord(name));
    }

    support::UnixTempFolder folder;
    std::string program, host;
    bool placedHost = false;
    std::vector<std::string> made;
};

const std::string kReadExecute = std::to_string(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE);
const std::string kModify = std::to_string(FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE);

TEST_F(HardenTest, PlanCarryOutSecondRunAndUndo)
{
    const std::string name = MakeHosted();

    // The plan alone changes nothing.
    Ran check = Harden({name}, true, true);
    ASSERT_EQ(0, check.exitCode) << check.err;
    EXPECT_NE(std::string::npos, check.out.find("\"account\":\"NT SERVICE\\\\" + name + "\"")) << check.out;
    EXPECT_NE(std::string::npos, check.out.find("\"sid_type\":\"unrestricted\"")) << check.out;
    EXPECT_NE(std::string::npos, check.out.find("\"required_privileges\":[\"SeChangeNotifyPrivilege\"]"));
    EXPECT_NE(std::string::npos, check.out.find("\"changed\":true"));
    for (const std::string& path : {host, program})
        EXPECT_NE(std::string::npos, check.out.find(Grant(path, "read-execute"))) << path << "\n" << check.out;
    for (const std::string& path : {folder.Path(), folder.File("logs")})
        EXPECT_NE(std::string::npos, check.out.find(Grant(path, "modify"))) << path << "\n" << check.out;
    EXPECT_NE(std::string::npos, check.out.find(Grant(ParametersObject(name), "read"))) << check.out;
    ExpectUntouched(name);

    Ran done = Harden({name});
    ASSERT_EQ(0, done.exitCode) << done.err;
    EXPECT_NE(std::string::npos, done.out.find(name + ": account: LocalSystem -> NT SERVICE\\" + name)) << done.out;
    EXPECT_EQ("NT SERVICE\\" + name, Account(name));
    const Extended extended = ReadExtended(name);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_SID_TYPE_UNRESTRICTED), extended.sidType);
    EXPECT_EQ(std::vector<std::string>{"SeChangeNotifyPrivilege"}, extended.privileges);
    // Read and run what it runs; change where it works and writes; read its settings.
    EXPECT_EQ(std::vector<std::string>{kReadExecute + "/0"}, EntriesFor(name, host, SE_FILE_OBJECT));
    EXPECT_EQ(std::vector<std::string>{kReadExecute + "/0"}, EntriesFor(name, program, SE_FILE_OBJECT));
    EXPECT_EQ(std::vector<std::string>{kModify + "/3"}, EntriesFor(name, folder.Path(), SE_FILE_OBJECT));
    EXPECT_EQ(std::vector<std::string>{kModify + "/3"}, EntriesFor(name, folder.File("logs"), SE_FILE_OBJECT));
    EXPECT_EQ(std::vector<std::string>{std::to_string(KEY_READ) + "/2"},
              EntriesFor(name, ParametersObject(name), SE_REGISTRY_KEY));
    EXPECT_TRUE(HasRecord(name));

    // A second run finds everything done.
    check = Harden({name}, true, true);
    ASSERT_EQ(0, check.exitCode) << check.err;
    EXPECT_NE(std::string::npos, check.out.find("\"grants\":[],\"changed\":false")) << check.out;
    done = Harden({name});
    EXPECT_EQ(0, done.exitCode);
    EXPECT_EQ(name + ": nothing to change.\n", done.out);

    // The undo reads only the record in the registry, as a later Korvald would.
    Ran undone = Harden({name}, false, false, true);
    ASSERT_EQ(0, undone.exitCode) << undone.err;
    ExpectUntouched(name);
    // Nothing is left to undo.
    undone = Harden({name}, false, false, true);
    EXPECT_EQ(ERROR_INVALID_PARAMETER, static_cast<DWORD>(undone.exitCode));
    EXPECT_EQ(name + " was not hardened by Korvald: there is nothing to undo.\n", undone.err);
}

// Entries others gave the service's account, or gave others, stay when harden is undone.
TEST_F(HardenTest, UndoRemovesOnlyWhatHardenAdded)
{
    const std::string name = MakeHosted();
    const std::string sid = audit::ServiceSid(name);
    // Someone gave the account read on the output folder before harden, which then adds modify.
    const std::string sddl = "D:P(A;OICI;FA;;;BA)(A;OICI;FR;;;" + sid + ")";
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    std::wstring logs = Wide(folder.File("logs"));
    ASSERT_EQ(ERROR_SUCCESS, platform::SetNamedSecurityInfoW(&logs[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                                             nullptr, nullptr, dacl, nullptr));
    ::LocalFree(sd);
    const std::vector<std::string> before = EntriesFor(name, folder.File("logs"), SE_FILE_OBJECT);
    ASSERT_EQ(1u, before.size());

    ASSERT_EQ(0, Harden({name}).exitCode);
    EXPECT_EQ(2u, EntriesFor(name, folder.File("logs"), SE_FILE_OBJECT).size());
    ASSERT_EQ(0, Harden({name}, false, false, true).exitCode);
    EXPECT_EQ(before, EntriesFor(name, folder.File("logs"), SE_FILE_OBJECT));
}

// A step that fails undoes every step before it, names itself, and leaves no record.
TEST_F(HardenTest, EachFailedStepUndoesTheOnesBefore)
{
    const struct {
        const char* what;
        platform::Call call;
        int occurrence;
        const char* line; // what the error line says after the name
        bool undone;      // steps before it were done, and undone
    } rows[] = {
        {"the record", platform::Call::RegSetValueEx, 1, "its record of harden could not be kept", false},
        {"the account", platform::Call::ChangeServiceConfig, 1, "its account could not be changed", false},
        {"the SID type", platform::Call::ChangeServiceConfig2, 1, "its SID type could not be set", true},
        {"the privileges", platform::Call::ChangeServiceConfig2, 2, "its required privileges could not be set", true},
        {"the first path", platform::Call::SetNamedSecurityInfo, 1, "the rights of ", true},
        {"the last path", platform::Call::SetNamedSecurityInfo, 5, "the rights of ", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = MakeHosted();
        platform::InjectFault(row.call, row.occurrence, ERROR_ACCESS_DENIED);
        const Ran ran = Harden({name});
        platform::ClearFaults();
        EXPECT_EQ(ERROR_ACCESS_DENIED, static_cast<DWORD>(ran.exitCode));
        EXPECT_EQ(0u, ran.err.find("Error while hardening " + name + ": " + row.line)) << ran.err;
        EXPECT_NE(std::string::npos, ran.err.find(row.undone ? "; what was done is undone." : "; nothing was changed."))
            << ran.err;
        ExpectUntouched(name);
    }
}

// A path whose rights cannot be read stops harden before anything changes.
TEST_F(HardenTest, AnUnreadablePathChangesNothing)
{
    const std::string name = MakeHosted();
    const Ran ran = Harden({name}, false, false, false, false, {folder.File("missing")});
    EXPECT_EQ(ERROR_INVALID_PARAMETER, static_cast<DWORD>(ran.exitCode));
    EXPECT_EQ(folder.File("missing") + " does not exist: create it first, then harden again.\n", ran.err);
    ExpectUntouched(name);

    platform::InjectFault(platform::Call::GetNamedSecurityInfo, 2, ERROR_ACCESS_DENIED);
    const Ran unread = Harden({name});
    platform::ClearFaults();
    EXPECT_EQ(ERROR_ACCESS_DENIED, static_cast<DWORD>(unread.exitCode));
    EXPECT_NE(std::string::npos, unread.err.find("could not be read")) << unread.err;
    ExpectUntouched(name);
}

// Services harden leaves alone: each refused with its reason, exit 87, nothing changed.
TEST_F(HardenTest, RefusalsChangeNothing)
{
    const struct {
        const char* what;
        DWORD type;
        std::string path;
        const char* account; // null: Local System
        std::string reason;  // after the name
    } rows[] = {
        {"shared", SERVICE_WIN32_SHARE_PROCESS, host, nullptr, " shares its process with other services"},
        {"interactive", SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, host, nullptr, " is interactive"},
        {"Windows' own", SERVICE_WIN32_OWN_PROCESS, "C:\\windows\\system32\\svchost.exe -k netsvcs", nullptr,
         "lies under the Windows folder"},
        {"another account", SERVICE_WIN32_OWN_PROCESS, host, "NT AUTHORITY\\LocalService",
         " runs as NT AUTHORITY\\LocalService, not Local System"},
        // Installed before every host ran from there: its account would be given a copy others may change.
        {"a host outside Program Files", SERVICE_WIN32_OWN_PROCESS, "\"" + support::BinPath("korvaldc.exe") + "\" host",
         nullptr, " runs from outside the Program Files folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = support::UniqueName("KvHardenNo");
        made.push_back(name);
        ASSERT_TRUE(support::CreateService(name, row.type, SERVICE_DEMAND_START, row.path));
        if (row.account) {
            SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
            SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_CHANGE_CONFIG);
            ASSERT_TRUE(::ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                               nullptr, nullptr, nullptr, nullptr, row.account, "", nullptr));
            ::CloseServiceHandle(service);
            ::CloseServiceHandle(scm);
        }
        const std::string accountBefore = Account(name);
        const Ran ran = Harden({name});
        EXPECT_EQ(ERROR_INVALID_PARAMETER, static_cast<DWORD>(ran.exitCode));
        EXPECT_NE(std::string::npos, ran.err.find(row.reason)) << ran.err;
        EXPECT_EQ(accountBefore, Account(name));
        EXPECT_FALSE(HasRecord(name));
    }
}

// A running service is restarted only when asked; when it does not run
// again hardened, everything is undone and it is started as before.
TEST_F(HardenTest, RestartOnlyWhenAskedAndUndoneWhenItDoesNotRun)
{
    const support::TestService service(support::BinDir(), support::UniqueName("KvHardenRun"));
    ASSERT_TRUE(service.installed());
    const std::string& name = service.name();
    ASSERT_TRUE(service.StartRunning());
    SERVICE_STATUS_PROCESS first = {};
    support::QueryStatus(name, first);

    const Ran told = Harden({name}, false, true);
    ASSERT_EQ(0, told.exitCode) << told.err;
    EXPECT_NE(std::string::npos, told.out.find("\"restart_needed\":true")) << told.out;
    SERVICE_STATUS_PROCESS now = {};
    support::QueryStatus(name, now);
    EXPECT_EQ(first.dwProcessId, now.dwProcessId) << "restarted without --restart";
    ASSERT_EQ(0, Harden({name}, false, false, true).exitCode);

    // Its start as hardened fails: everything back, and running again.
    platform::InjectFault(platform::Call::StartService, 1, ERROR_SERVICE_LOGON_FAILED);
    const Ran failed = Harden({name}, false, false, false, true);
    platform::ClearFaults();
    EXPECT_EQ(ERROR_SERVICE_LOGON_FAILED, static_cast<DWORD>(failed.exitCode));
    EXPECT_NE(std::string::npos, failed.err.find("it did not run hardened")) << failed.err;
    EXPECT_EQ("LocalSystem", Account(name));
    EXPECT_FALSE(HasRecord(name));
    EXPECT_TRUE(support::WaitForState(name, SERVICE_RUNNING));

    const Ran restarted = Harden({name}, false, false, false, true);
    ASSERT_EQ(0, restarted.exitCode) << restarted.err;
    EXPECT_NE(std::string::npos, restarted.out.find(name + " was restarted and is running.")) << restarted.out;
    support::QueryStatus(name, now);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), now.dwCurrentState);
    EXPECT_NE(first.dwProcessId, now.dwProcessId);
}

} // namespace
