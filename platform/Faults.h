#pragma once
// Bookkeeping of the platform layer for the tests: which calls were made, how
// many handles are open, and failures a test asks for. Only the test variant
// of the layer (built with KORVALD_TEST_SEAMS) keeps any of it; in the program
// the helpers below are empty inlines and every call goes straight to the system.
#include <windows.h>

#include <string>
#include <vector>

namespace platform
{

enum class Call {
    OpenSCManager,
    OpenService,
    CreateService,
    DeleteService,
    StartService,
    ControlService,
    QueryServiceStatus,
    QueryServiceStatusEx,
    QueryServiceConfig,
    QueryServiceConfig2,
    ChangeServiceConfig,
    ChangeServiceConfig2,
    EnumServicesStatus,
    CloseServiceHandle,
    RegOpenKeyEx,
    RegCreateKeyEx,
    RegQueryInfoKey,
    RegEnumKeyEx,
    RegEnumValue,
    RegQueryValue,
    RegQueryValueEx,
    RegSetValueEx,
    RegDeleteValue,
    RegDeleteTree,
    RegCloseKey,
    LsaOpenPolicy,
    LsaAddAccountRights,
    LsaClose,
    LookupAccountName,
    OpenProcessToken,
    LookupPrivilegeValue,
    AdjustTokenPrivileges,
    CloseHandle,
    StartServiceCtrlDispatcher,
    RegisterServiceCtrlHandlerEx,
    SetServiceStatus,
    RegisterEventSource,
    ReportEvent,
    DeregisterEventSource,
    GetNamedSecurityInfo,
    SetNamedSecurityInfo,
};

#ifdef KORVALD_TEST_SEAMS
const char* CallName(Call call);

// Makes the occurrence-th call of `call` from now (1 = the next one) fail with
// `error`; occurrence 0 makes every such call fail.
void InjectFault(Call call, int occurrence, DWORD error);
void ClearFaults();

// Every call made since the last reset, in order.
void ResetCallLog();
const std::vector<Call>& CallLog();

// The arguments of the last StartServiceA made through this layer, as passed.
const std::vector<std::string>& LastStartArguments();

// Handles opened through this layer and not closed yet.
int OpenScHandleCount();
int OpenRegKeyCount();
// LSA policy handles and access tokens opened through this layer and not closed yet.
int OpenLsaHandleCount();
int OpenTokenCount();
int OpenSecurityDescriptorCount();

namespace detail
{
// True when the call must fail now; the error to report is put in *error.
bool ShouldFail(Call call, DWORD* error);
void CountScHandle(int delta);
void RecordStartArguments(DWORD argc, LPCSTR* argv);
void CountRegKey(int delta);
void CountLsaHandle(int delta);
void CountToken(int delta);
void CountSecurityDescriptor(int delta);
} // namespace detail
#else
namespace detail
{
inline bool ShouldFail(Call, DWORD*)
{
    return false;
}
inline void CountScHandle(int) {}
inline void RecordStartArguments(DWORD, LPCSTR*) {}
inline void CountRegKey(int) {}
inline void CountSecurityDescriptor(int) {}
inline void CountLsaHandle(int) {}
inline void CountToken(int) {}
} // namespace detail
#endif

} // namespace platform
