#include "platform/Faults.h"

// The test variant of the platform layer only; the program compiles none of it.
#ifdef KORVALD_TEST_SEAMS

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include <ntsecapi.h>

#include "platform/KeptConfig.h"

namespace platform
{
namespace
{
struct Fault {
    Call call;
    int remaining; // calls to let through first; -1 fails every call
    DWORD error;
};

struct Granted {
    detail::Object kind;
    DWORD rights;
    bool underLocalMachine;
    std::string service; // the name a service handle was opened by
    size_t record;       // its entry in State::rights
};

struct State {
    std::vector<Fault> faults;
    std::vector<Call> log;
    std::vector<std::string> startArguments;
    bool passwordGiven = false;
    std::wstring password;
    int scHandles = 0;
    int regKeys = 0;
    int lsaHandles = 0;
    int tokens = 0;
    int securityDescriptors = 0;
    std::map<const void*, Granted> handles;
    bool standardUser = false;
    std::string protectedService;
    std::map<std::string, std::vector<BYTE>> serviceSecurity; // by the name in upper case
    bool keepExtended = false;
    std::map<std::string, KeptConfig> kept;                // by the name in upper case
    std::map<std::string, std::vector<BYTE>> keptSecurity; // self-relative, by the name in upper case
    std::vector<HandleRights> rights;
    std::wstring rightsFile;
};

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return text;
}

State& Get()
{
    static State state;
    return state;
}

// The generic rights as Windows maps them for each kind of object.
DWORD MapGeneric(detail::Object kind, DWORD desired)
{
    struct Mapping {
        DWORD read, write, execute, all;
    };
    static const Mapping kScManager = {
        STANDARD_RIGHTS_READ | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
        STANDARD_RIGHTS_WRITE | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
        STANDARD_RIGHTS_EXECUTE | SC_MANAGER_CONNECT | SC_MANAGER_LOCK, SC_MANAGER_ALL_ACCESS};
    static const Mapping kService = {STANDARD_RIGHTS_READ | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                                         SERVICE_INTERROGATE | SERVICE_ENUMERATE_DEPENDENTS,
                                     STANDARD_RIGHTS_WRITE | SERVICE_CHANGE_CONFIG,
                                     STANDARD_RIGHTS_EXECUTE | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
                                         SERVICE_USER_DEFINED_CONTROL,
                                     SERVICE_ALL_ACCESS};
    static const Mapping kKey = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    const Mapping& mapping = kind == detail::Object::ScManager ? kScManager
                             : kind == detail::Object::Service ? kService
                                                               : kKey;
    DWORD mapped = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (desired & GENERIC_READ)
        mapped |= mapping.read;
    if (desired & GENERIC_WRITE)
        mapped |= mapping.write;
    if (desired & GENERIC_EXECUTE)
        mapped |= mapping.execute;
    if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED))
        mapped |= mapping.all;
    return mapped;
}

const char* KindName(detail::Object kind)
{
    return kind == detail::Object::ScManager ? "scm" : kind == detail::Object::Service ? "service" : "key";
}

// The most a handle of that kind may hold in the current mode.
DWORD Allowed(detail::Object kind, const char* service, bool underLocalMachine)
{
    const State& state = Get();
    switch (kind) {
    case detail::Object::ScManager:
        return state.standardUser
                   ? SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL
                   : SC_MANAGER_ALL_ACCESS;
    case detail::Object::Service: {
        if (service && !state.protectedService.empty() && lstrcmpiA(service, state.protectedService.c_str()) == 0)
            return SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG;
        // Windows' default service DACL grants interactive and service users
        // (IU, SU) CCLCSWLOCRRC and nothing more.
        const DWORD reads = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                            SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL | READ_CONTROL;
        return state.standardUser ? reads : SERVICE_ALL_ACCESS;
    }
    case detail::Object::Key:
        return state.standardUser && underLocalMachine ? KEY_READ : KEY_ALL_ACCESS | ACCESS_SYSTEM_SECURITY;
    }
    return 0;
}
} // namespace

void SetStandardUser(bool on)
{
    Get().standardUser = on;
}

void SetProtectedService(const std::string& name)
{
    Get().protectedService = name;
}

void SetServiceSecurity(const std::string& service, const std::vector<BYTE>& descriptor)
{
    if (descriptor.empty())
        Get().serviceSecurity.erase(Upper(service));
    else
        Get().serviceSecurity[Upper(service)] = descriptor;
}

void SetKeepExtendedConfig(bool on)
{
    Get().keepExtended = on;
    if (!on) {
        Get().kept.clear();
        Get().keptSecurity.clear();
    }
}

const char* CallName(Call call)
{
    switch (call) {
    case Call::OpenSCManager: return "OpenSCManagerA";
    case Call::OpenService: return "OpenServiceA";
    case Call::CreateService: return "CreateServiceA";
    case Call::DeleteService: return "DeleteService";
    case Call::StartService: return "StartServiceA";
    case Call::ControlService: return "ControlService";
    case Call::QueryServiceStatus: return "QueryServiceStatus";
    case Call::QueryServiceStatusEx: return "QueryServiceStatusEx";
    case Call::QueryServiceConfig: return "QueryServiceConfigA";
    case Call::QueryServiceConfig2: return "QueryServiceConfig2A";
    case Call::ChangeServiceConfig: return "ChangeServiceConfigA";
    case Call::ChangeServiceConfig2: return "ChangeServiceConfig2A";
    case Call::EnumServicesStatus: return "EnumServicesStatusExA";
    case Call::CloseServiceHandle: return "CloseServiceHandle";
    case Call::RegOpenKeyEx: return "RegOpenKeyExA";
    case Call::RegCreateKeyEx: return "RegCreateKeyExA";
    case Call::RegQueryInfoKey: return "RegQueryInfoKeyA";
    case Call::RegEnumKeyEx: return "RegEnumKeyExA";
    case Call::RegEnumValue: return "RegEnumValueA";
    case Call::RegQueryValue: return "RegQueryValueA";
    case Call::RegQueryValueEx: return "RegQueryValueExA";
    case Call::RegSetValueEx: return "RegSetValueExA";
    case Call::RegDeleteValue: return "RegDeleteValueA";
    case Call::RegDeleteTree: return "RegDeleteTreeA";
    case Call::RegCloseKey: return "RegCloseKey";
    case Call::LsaOpenPolicy: return "LsaOpenPolicy";
    case Call::LsaAddAccountRights: return "LsaAddAccountRights";
    case Call::LsaClose: return "LsaClose";
    case Call::LookupAccountName: return "LookupAccountNameA";
    case Call::LookupAccountSid: return "LookupAccountSidA";
    case Call::NetUserGetLocalGroups: return "NetUserGetLocalGroups";
    case Call::OpenProcessToken: return "OpenProcessToken";
    case Call::LookupPrivilegeValue: return "LookupPrivilegeValueA";
    case Call::AdjustTokenPrivileges: return "AdjustTokenPrivileges";
    case Call::CloseHandle: return "CloseHandle";
    case Call::StartServiceCtrlDispatcher: return "StartServiceCtrlDispatcherW";
    case Call::RegisterServiceCtrlHandlerEx: return "RegisterServiceCtrlHandlerExW";
    case Call::SetServiceStatus: return "SetServiceStatus";
    case Call::RegisterEventSource: return "RegisterEventSourceW";
    case Call::ReportEvent: return "ReportEventW";
    case Call::DeregisterEventSource: return "DeregisterEventSource";
    case Call::GetNamedSecurityInfo: return "GetNamedSecurityInfoA";
    case Call::SetNamedSecurityInfo: return "SetNamedSecurityInfoA";
    case Call::QueryServiceObjectSecurity: return "QueryServiceObjectSecurity";
    case Call::CreateFile: return "CreateFileW";
    case Call::WriteFile: return "WriteFile";
    case Call::SetServiceObjectSecurity: return "SetServiceObjectSecurity";
    }
    return "?";
}

void InjectFault(Call call, int occurrence, DWORD error)
{
    Get().faults.push_back({call, occurrence <= 0 ? -1 : occurrence - 1, error});
}

void ClearFaults()
{
    Get().faults.clear();
}

void ResetCallLog()
{
    Get().log.clear();
}

const std::vector<Call>& CallLog()
{
    return Get().log;
}

const std::vector<std::string>& LastStartArguments()
{
    return Get().startArguments;
}

bool LastPassword(std::wstring* password)
{
    *password = Get().password;
    return Get().passwordGiven;
}

void ResetHandleRights()
{
    State& state = Get();
    state.rights.clear();
    // Handles still open start their record again.
    for (auto& handle : state.handles) {
        handle.second.record = state.rights.size();
        state.rights.push_back({KindName(handle.second.kind), handle.second.service, handle.second.rights, 0});
    }
}

const std::vector<HandleRights>& HandleRightsRecord()
{
    return Get().rights;
}

std::string HandleRightsLine(const HandleRights& handle)
{
    char masks[32];
    wsprintfA(masks, "%08lX\t%08lX", handle.asked, handle.used);
    return std::string(handle.kind) + "\t" + masks + "\t" + handle.name;
}

void SetHandleRightsFile(const std::wstring& path)
{
    Get().rightsFile = path;
}

int OpenScHandleCount()
{
    return Get().scHandles;
}

int OpenRegKeyCount()
{
    return Get().regKeys;
}

int OpenLsaHandleCount()
{
    return Get().lsaHandles;
}

int OpenTokenCount()
{
    return Get().tokens;
}

int OpenSecurityDescriptorCount()
{
    return Get().securityDescriptors;
}

namespace detail
{
bool ShouldFail(Call call, DWORD* error)
{
    State& state = Get();
    state.log.push_back(call);
    for (auto it = state.faults.begin(); it != state.faults.end(); ++it) {
        if (it->call != call)
            continue;
        if (it->remaining > 0) {
            --it->remaining;
            continue;
        }
        *error = it->error;
        if (it->remaining == 0)
            state.faults.erase(it);
        return true;
    }
    return false;
}

void CountScHandle(int delta)
{
    Get().scHandles += delta;
}

void RecordStartArguments(DWORD argc, LPCSTR* argv)
{
    std::vector<std::string>& arguments = Get().startArguments;
    arguments.clear();
    for (DWORD i = 0; i < argc; ++i)
        arguments.push_back(argv && argv[i] ? argv[i] : "");
}

void RecordPassword(LPCWSTR password)
{
    State& state = Get();
    state.passwordGiven = password != nullptr;
    state.password = password ? password : L"";
}

void CountRegKey(int delta)
{
    Get().regKeys += delta;
}

void CountLsaHandle(int delta)
{
    Get().lsaHandles += delta;
}

void CountToken(int delta)
{
    Get().tokens += delta;
}

void CountSecurityDescriptor(int delta)
{
    Get().securityDescriptors += delta;
}

DWORD RefusedOpen(Object kind, DWORD desired, const char* service, bool underLocalMachine)
{
    const DWORD allowed = Allowed(kind, service, underLocalMachine);
    // MAXIMUM_ALLOWED asks for whatever may be had.
    const DWORD asked = MapGeneric(kind, desired & ~MAXIMUM_ALLOWED);
    return (asked & ~allowed) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

void Grant(const void* handle, Object kind, DWORD desired, const char* name, bool underLocalMachine)
{
    State& state = Get();
    DWORD rights = MapGeneric(kind, desired);
    if (desired & MAXIMUM_ALLOWED)
        rights = Allowed(kind, name, underLocalMachine);
    state.handles[handle] = {kind, rights, underLocalMachine, name ? name : "", state.rights.size()};
    state.rights.push_back({KindName(kind), name ? name : "", rights, 0});
    // Every SCM handle may connect, whatever was asked.
    if (kind == Object::ScManager)
        state.handles[handle].rights |= SC_MANAGER_CONNECT;
}

void Forget(const void* handle)
{
    State& state = Get();
    const auto found = state.handles.find(handle);
    if (found == state.handles.end())
        return;
    if (!state.rightsFile.empty() && found->second.record < state.rights.size()) {
        const std::string line = HandleRightsLine(state.rights[found->second.record]) + "\n";
        const HANDLE file =
            ::CreateFileW(state.rightsFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            ::CloseHandle(file);
        }
    }
    state.handles.erase(found);
}

bool LacksUnused(const void* handle, DWORD needed)
{
    const auto found = Get().handles.find(handle);
    return found != Get().handles.end() && (found->second.rights & needed) != needed;
}

bool Lacks(const void* handle, DWORD needed)
{
    State& state = Get();
    const auto found = state.handles.find(handle);
    if (found == state.handles.end())
        return false;
    if (found->second.record < state.rights.size())
        state.rights[found->second.record].used |= needed;
    return (found->second.rights & needed) != needed;
}

const std::vector<BYTE>* ServiceSecurity(const void* handle)
{
    const auto found = Get().handles.find(handle);
    if (found == Get().handles.end() || found->second.kind != Object::Service)
        return nullptr;
    const auto answer = Get().serviceSecurity.find(Upper(found->second.service));
    return answer == Get().serviceSecurity.end() ? nullptr : &answer->second;
}

namespace
{
// The upper-case name of the service the handle was opened for, while
// extended items are kept; empty for any other handle.
std::string KeptName(const void* handle)
{
    if (!Get().keepExtended)
        return std::string();
    const auto found = Get().handles.find(handle);
    if (found == Get().handles.end() || found->second.kind != Object::Service)
        return std::string();
    return Upper(found->second.service);
}
} // namespace

bool KeptChange(const void* handle, DWORD infoLevel, const void* info, bool wide)
{
    const std::string name = KeptName(handle);
    if (name.empty() || !IsKeptLevel(infoLevel) || !info)
        return false;
    ChangeKeptConfig(infoLevel, info, &Get().kept[name], wide ? Chars::Wide : Chars::Ansi);
    return true;
}

bool KeptQuery(const void* handle, DWORD infoLevel, BYTE* buffer, DWORD size, DWORD* bytesNeeded, BOOL* answer,
               bool wide)
{
    const std::string name = KeptName(handle);
    if (name.empty() || !IsKeptLevel(infoLevel))
        return false;
    static const KeptConfig kNewService;
    const auto found = Get().kept.find(name);
    const KeptConfig& kept = found == Get().kept.end() ? kNewService : found->second;
    *bytesNeeded = LayOutKeptConfig(infoLevel, kept, buffer, size, wide ? Chars::Wide : Chars::Ansi);
    *answer = size >= *bytesNeeded && buffer;
    if (!*answer)
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return true;
}

void ForgetKept(const void* handle)
{
    const auto found = Get().handles.find(handle);
    if (found != Get().handles.end() && found->second.kind == Object::Service) {
        Get().kept.erase(Upper(found->second.service));
        Get().keptSecurity.erase(Upper(found->second.service));
    }
}

namespace
{
// The service's kept descriptor, Windows' default for a new service until one is set.
std::vector<BYTE>& KeptSecurityOf(const std::string& name)
{
    std::vector<BYTE>& kept = Get().keptSecurity[name];
    if (kept.empty())
        kept = NewServiceSecurity();
    return kept;
}
} // namespace

bool KeptSecurityChange(const void* handle, SECURITY_INFORMATION info, const void* descriptor, BOOL* answer)
{
    const std::string name = KeptName(handle);
    if (name.empty())
        return false;
    std::vector<BYTE>& kept = KeptSecurityOf(name);
    const std::vector<BYTE> changed = descriptor ? MergeSecurity(kept, info, descriptor) : std::vector<BYTE>();
    *answer = !changed.empty();
    if (*answer)
        kept = changed;
    else
        ::SetLastError(descriptor ? ERROR_INVALID_SECURITY_DESCR : ERROR_INVALID_PARAMETER);
    return true;
}

bool KeptSecurityQuery(const void* handle, SECURITY_INFORMATION info, BYTE* buffer, DWORD size, DWORD* bytesNeeded,
                       BOOL* answer)
{
    const std::string name = KeptName(handle);
    if (name.empty())
        return false;
    const std::vector<BYTE> parts = SecurityParts(KeptSecurityOf(name), info);
    *bytesNeeded = static_cast<DWORD>(parts.size());
    *answer = buffer && size >= parts.size() && !parts.empty();
    if (*answer)
        memcpy(buffer, parts.data(), parts.size());
    else
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return true;
}

DWORD RefusedPolicyOpen(DWORD desired)
{
    // A standard user may look names up and read the policy's information.
    const DWORD reads = POLICY_LOOKUP_NAMES | POLICY_VIEW_LOCAL_INFORMATION;
    return Get().standardUser && (desired & ~reads) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

bool UnderLocalMachine(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return true;
    const auto found = Get().handles.find(key);
    return found != Get().handles.end() && found->second.underLocalMachine;
}
} // namespace detail

} // namespace platform

#endif // KORVALD_TEST_SEAMS
