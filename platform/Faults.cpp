#include "platform/Faults.h"

// The test variant of the platform layer only; the program compiles none of it.
#ifdef KORVALD_TEST_SEAMS

#include <algorithm>

namespace platform
{
namespace
{
struct Fault {
    Call call;
    int remaining; // calls to let through first; -1 fails every call
    DWORD error;
};

struct State {
    std::vector<Fault> faults;
    std::vector<Call> log;
    std::vector<std::string> startArguments;
    int scHandles = 0;
    int regKeys = 0;
    int lsaHandles = 0;
    int tokens = 0;
    int securityDescriptors = 0;
};

State& Get()
{
    static State state;
    return state;
}
} // namespace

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
    case Call::OpenProcessToken: return "OpenProcessToken";
    case Call::LookupPrivilegeValue: return "LookupPrivilegeValueA";
    case Call::AdjustTokenPrivileges: return "AdjustTokenPrivileges";
    case Call::CloseHandle: return "CloseHandle";
    case Call::StartServiceCtrlDispatcher: return "StartServiceCtrlDispatcherA";
    case Call::RegisterServiceCtrlHandlerEx: return "RegisterServiceCtrlHandlerExA";
    case Call::SetServiceStatus: return "SetServiceStatus";
    case Call::RegisterEventSource: return "RegisterEventSourceA";
    case Call::ReportEvent: return "ReportEventA";
    case Call::DeregisterEventSource: return "DeregisterEventSource";
    case Call::GetNamedSecurityInfo: return "GetNamedSecurityInfoA";
    case Call::SetNamedSecurityInfo: return "SetNamedSecurityInfoA";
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
} // namespace detail

} // namespace platform

#endif // KORVALD_TEST_SEAMS
