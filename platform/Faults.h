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
    LookupAccountSid,
    NetUserGetLocalGroups,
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
    QueryServiceObjectSecurity,
    CreateFile, // the host's output files
    WriteFile,
    SetServiceObjectSecurity,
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

// The password of the last service creation or configuration change made
// through this layer, as the UTF-16 units the SCM was handed (Wine's SCM
// ignores passwords, so only this shows what reached it). False when that
// call passed none. Kept by the test variant alone.
bool LastPassword(std::wstring* password);

// Rights, checked as Windows checks them (Wine's service manager and registry
// check none): every SCM, service and key handle opened through this layer
// keeps the rights it was opened with, and a call needing a right the handle
// lacks fails with ERROR_ACCESS_DENIED. Handles this layer did not open, and
// the predefined roots, pass every check.
//
// A standard user: the SCM opened for more than connect, enumerate, query
// lock status and read control, a service opened for more than Windows'
// default service DACL grants users (query config and status, enumerate
// dependents, interrogate, user-defined control, read control: no start,
// stop, pause, change config, DELETE, WRITE_DAC or WRITE_OWNER), a key
// under HKEY_LOCAL_MACHINE opened for writing, and the local security
// authority opened for more than looking up names and reading its
// information (POLICY_CREATE_ACCOUNT: granting a right) are refused.
void SetStandardUser(bool on);
// A service that grants nobody, not even an administrator, more than query
// status and query config (as WinDefend does). Empty protects none.
void SetProtectedService(const std::string& name);

// What QueryServiceObjectSecurity answers for the named service (a
// self-relative descriptor) in place of the system's answer, which under Wine
// is an empty DACL. An empty descriptor lets the system answer again.
void SetServiceSecurity(const std::string& service, const std::vector<BYTE>& descriptor);

// Failure actions, the delayed start and the failure-actions flag kept as
// Windows keeps them (Wine's service manager takes failure actions and stores
// nothing, refuses the other two, and answers ERROR_INVALID_LEVEL to reading any
// of them): while on, ChangeServiceConfig2A of those items on a service handle
// opened through this layer is kept by the service's name, and
// QueryServiceConfig2A answers them from it in Windows' layout
// (platform/KeptConfig.h). The service's security descriptor is kept the same
// way (Wine answers a bare DACL to every read and drops every write): a
// service starts with Windows' default descriptor for a new service, and
// SetServiceObjectSecurity and QueryServiceObjectSecurity work on it. A
// service deleted or made through this layer starts with nothing kept, as a
// new service on Windows. Off (the default) forgets everything kept.
void SetKeepExtendedConfig(bool on);

// Rights asked against rights used: every SCM, service and key handle opened
// through this layer, closed or not, in the order they were opened, with the
// rights it was opened with (generic rights mapped, as Windows maps them) and
// those its calls needed, each call by the right Windows checks for it
// (QueryServiceStatus: SERVICE_QUERY_STATUS, DeleteService: DELETE,
// RegSetValueEx: KEY_SET_VALUE, OpenService: SC_MANAGER_CONNECT...). A right
// asked that no call used was asked for nothing.
struct HandleRights {
    const char* kind; // "scm", "service" or "key"
    std::string name; // the service's name, or the key's path from its parent
    DWORD asked;
    DWORD used;
};
void ResetHandleRights();
const std::vector<HandleRights>& HandleRightsRecord();
// One handle as a line of text ("kind<TAB>asked<TAB>used<TAB>name", the
// masks in hexadecimal), the form of the file below.
std::string HandleRightsLine(const HandleRights& handle);
// Appends each handle's line to the file as the handle is closed, so that a
// test reads what another process (the checked korvaldc) asked and used.
// Empty: no file.
void SetHandleRightsFile(const std::wstring& path);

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
void RecordPassword(LPCWSTR password);
void CountRegKey(int delta);
void CountLsaHandle(int delta);
void CountToken(int delta);
void CountSecurityDescriptor(int delta);

enum class Object { ScManager, Service, Key };
// What the system refuses to open: ERROR_ACCESS_DENIED or ERROR_SUCCESS.
// `service` names the service being opened; `underLocalMachine` says a key
// lies below HKEY_LOCAL_MACHINE.
DWORD RefusedOpen(Object kind, DWORD desired, const char* service, bool underLocalMachine);
// Keeps the rights a handle was opened with, generic rights mapped. `name`:
// the service's, or the key's path.
void Grant(const void* handle, Object kind, DWORD desired, const char* name, bool underLocalMachine);
void Forget(const void* handle);
// True when the handle was opened through this layer without all of `needed`;
// the call that checks it records `needed` as used by the handle.
bool Lacks(const void* handle, DWORD needed);
// The same check without the record, for a right needed only in one case.
bool LacksUnused(const void* handle, DWORD needed);
bool UnderLocalMachine(HKEY key);
// The descriptor a test gave the service the handle was opened for; null when none.
const std::vector<BYTE>* ServiceSecurity(const void* handle);
// While extended items are kept (SetKeepExtendedConfig): keeps a change of one
// of them made through the handle and returns true; false leaves the call to the system.
// `wide`: the record is the wide call's.
bool KeptChange(const void* handle, DWORD infoLevel, const void* info, bool wide = false);
// The same for a query: true when it was answered here, with *answer what the
// call returns (and on failure the reason in GetLastError).
bool KeptQuery(const void* handle, DWORD infoLevel, BYTE* buffer, DWORD size, DWORD* bytesNeeded, BOOL* answer,
               bool wide = false);
// Forgets what was kept for the service the handle was opened for.
void ForgetKept(const void* handle);
// What the system refuses of opening the local security authority:
// ERROR_ACCESS_DENIED or ERROR_SUCCESS.
DWORD RefusedPolicyOpen(DWORD desired);
// The same for the service's security descriptor: SetServiceObjectSecurity
// and QueryServiceObjectSecurity (`answer` as KeptQuery's).
bool KeptSecurityChange(const void* handle, SECURITY_INFORMATION info, const void* descriptor, BOOL* answer);
bool KeptSecurityQuery(const void* handle, SECURITY_INFORMATION info, BYTE* buffer, DWORD size, DWORD* bytesNeeded,
                       BOOL* answer);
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
inline void RecordPassword(LPCWSTR) {}
inline void CountRegKey(int) {}
inline void CountSecurityDescriptor(int) {}
inline void CountLsaHandle(int) {}
inline void CountToken(int) {}

enum class Object { ScManager, Service, Key };
inline DWORD RefusedOpen(Object, DWORD, const char*, bool)
{
    return ERROR_SUCCESS;
}
inline void Grant(const void*, Object, DWORD, const char*, bool) {}
inline void Forget(const void*) {}
inline bool Lacks(const void*, DWORD)
{
    return false;
}
inline bool LacksUnused(const void*, DWORD)
{
    return false;
}
inline bool UnderLocalMachine(HKEY)
{
    return false;
}
inline const std::vector<BYTE>* ServiceSecurity(const void*)
{
    return nullptr;
}
inline bool KeptChange(const void*, DWORD, const void*, bool = false)
{
    return false;
}
inline bool KeptQuery(const void*, DWORD, BYTE*, DWORD, DWORD*, BOOL*, bool = false)
{
    return false;
}
inline void ForgetKept(const void*) {}
inline DWORD RefusedPolicyOpen(DWORD)
{
    return ERROR_SUCCESS;
}
inline bool KeptSecurityChange(const void*, SECURITY_INFORMATION, const void*, BOOL*)
{
    return false;
}
inline bool KeptSecurityQuery(const void*, SECURITY_INFORMATION, BYTE*, DWORD, DWORD*, BOOL*)
{
    return false;
}
} // namespace detail
#endif

} // namespace platform
