#include "services/hosting/HostCopy.h"

#include <algorithm>

#include "base/UniqueHandle.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "services/audit/Audit.h"
#include "services/audit/AuditRules.h"
#include "services/hosting/HostedSettings.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServicePath.h"

namespace hosted
{
namespace
{
// Beside the program it replaces, until it is swapped in whole.
const char kNewSuffix[] = ".new";
// Where the system keeps the Program Files folder it puts in every environment.
const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kProgramFilesValue[] = "ProgramFilesDir";

bool SamePath(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// Whether anyone but administrators may write the file or the folder, by the
// audit's rule. What cannot be read counts as writable: the safe copy costs
// little, a wrong guess the system.
bool WritableByOthers(const std::string& path, ACCESS_MASK rights)
{
    platform::SecurityDescriptor descriptor;
    if (platform::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        nullptr, nullptr, descriptor.put()) != ERROR_SUCCESS)
        return true;
    const audit::Access access = audit::CheckNonAdminAccess(descriptor.get(), rights, audit::IsMachineAdministrator);
    return !access.readable || audit::Grants(access, rights);
}

base::FileHandle OpenToRead(const std::string& path)
{
    return base::FileHandle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Compares two files byte for byte; the error of a read that failed.
DWORD SameContent(const std::string& a, const std::string& b, bool* same)
{
    *same = false;
    const base::FileHandle first = OpenToRead(a);
    if (!first)
        return ::GetLastError();
    const base::FileHandle second = OpenToRead(b);
    if (!second)
        return ::GetLastError();
    LARGE_INTEGER firstSize = {}, secondSize = {};
    if (!::GetFileSizeEx(first.get(), &firstSize) || !::GetFileSizeEx(second.get(), &secondSize))
        return ::GetLastError();
    if (firstSize.QuadPart != secondSize.QuadPart)
        return ERROR_SUCCESS;
    std::vector<char> one(64 * 1024), other(one.size());
    for (;;) {
        DWORD readOne = 0, readOther = 0;
        if (!::ReadFile(first.get(), one.data(), static_cast<DWORD>(one.size()), &readOne, nullptr) ||
            !::ReadFile(second.get(), other.data(), static_cast<DWORD>(other.size()), &readOther, nullptr))
            return ::GetLastError();
        if (readOne != readOther || !std::equal(one.begin(), one.begin() + readOne, other.begin()))
            return ERROR_SUCCESS;
        if (readOne == 0) {
            *same = true;
            return ERROR_SUCCESS;
        }
    }
}

// The services not stopped whose command line runs `file`. A service that
// cannot be read is passed over: it cannot be told to stop either.
DWORD ServicesRunning(const std::string& file, std::vector<std::string>* users)
{
    const platform::ScHandle scManager = scm::OpenServiceManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    if (!scManager)
        return ::GetLastError();
    std::vector<scm::ServiceEntry> services;
    const DWORD listed = scm::EnumerateServices(scManager.get(), SERVICE_WIN32, &services);
    if (listed != ERROR_SUCCESS)
        return listed;
    scm::ScmRecord record;
    for (const scm::ServiceEntry& entry : services) {
        if (entry.status.dwCurrentState == SERVICE_STOPPED)
            continue;
        const platform::ScHandle service = scm::OpenNamedService(scManager.get(), entry.name, SERVICE_QUERY_CONFIG);
        if (!service || scm::QueryConfig(service.get(), &record) != ERROR_SUCCESS)
            continue;
        const char* commandLine = record.As<QUERY_SERVICE_CONFIGA>().lpBinaryPathName;
        if (commandLine && CommandLineRunsFile(hosted::Expand(commandLine), file, scm::IsExistingFile))
            users->push_back(entry.name);
    }
    return ERROR_SUCCESS;
}
} // namespace

std::string ProgramFilesFolder()
{
    platform::RegKey key;
    if (platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return std::string();
    char folder[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    DWORD type = 0;
    if (platform::RegQueryValueExA(key.get(), kProgramFilesValue, nullptr, &type, reinterpret_cast<BYTE*>(folder),
                                   &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    const std::string text(folder, strnlen(folder, size));
    // Written as a path, never relative: anything else is no folder to trust.
    if (text.size() < 3 || text[1] != ':' || text[2] != '\\' || text.find('%') != std::string::npos)
        return std::string();
    return text;
}

HostPlan PlanHost(const std::string& source)
{
    HostPlan plan;
    plan.source = source;
    plan.host = source;
    const std::string programFiles = ProgramFilesFolder();
    if (programFiles.empty()) {
        plan.error = ERROR_PATH_NOT_FOUND;
        return plan;
    }
    const std::string target = SafeHostPath(programFiles);
    HostCopyFacts facts;
    facts.sourceIsTarget = SamePath(source, target);
    plan.sourceWritable =
        !facts.sourceIsTarget && (WritableByOthers(source, audit::kFileWriteRights) ||
                                  WritableByOthers(hosted::FolderOf(source), audit::kFolderWriteRights));
    facts.targetExists = scm::IsExistingFile(target.c_str());
    if (facts.targetExists && !facts.sourceIsTarget) {
        plan.error = SameContent(source, target, &facts.targetSame);
        if (plan.error == ERROR_SUCCESS && !facts.targetSame) {
            plan.error = ServicesRunning(target, &plan.users);
            facts.targetInUse = !plan.users.empty();
        }
        if (plan.error != ERROR_SUCCESS)
            return plan;
    }
    plan.action = ChooseHostCopy(facts);
    plan.host = target;
    return plan;
}

DWORD PlaceHost(const HostPlan& plan)
{
    if (plan.action != HostCopyAction::Copy && plan.action != HostCopyAction::Replace)
        return ERROR_SUCCESS;
    const std::string folder = hosted::FolderOf(plan.host);
    bool folderCreated = false;
    if (::CreateDirectoryA(folder.c_str(), nullptr)) {
        folderCreated = true;
    } else {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return error;
    }
    // Copied beside it first, so that a failure leaves the program there whole.
    const std::string fresh = plan.host + kNewSuffix;
    DWORD error = ERROR_SUCCESS;
    if (!::CopyFileA(plan.source.c_str(), fresh.c_str(), FALSE))
        error = ::GetLastError();
    else if (!::MoveFileExA(fresh.c_str(), plan.host.c_str(), MOVEFILE_REPLACE_EXISTING))
        error = ::GetLastError();
    if (error != ERROR_SUCCESS) {
        ::DeleteFileA(fresh.c_str());
        if (folderCreated)
            ::RemoveDirectoryA(folder.c_str());
    }
    return error;
}

} // namespace hosted
