#include "platform/Scm.h"

#include <cstring>
#include <string>

#include "platform/Faults.h"

namespace platform
{
namespace
{
// Fails the call when a test asked for it; the reason goes where the caller reads it.
bool Injected(Call call)
{
    DWORD error = 0;
    if (!detail::ShouldFail(call, &error))
        return false;
    ::SetLastError(error);
    return true;
}

SC_HANDLE Counted(SC_HANDLE handle)
{
    if (handle)
        detail::CountScHandle(+1);
    return handle;
}

// Refuses the call as Windows does when the handle lacks a right it needs.
bool Refused(SC_HANDLE handle, DWORD needed)
{
    if (!detail::Lacks(handle, needed))
        return false;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return true;
}

bool RefusedOpen(detail::Object kind, DWORD desired, const char* service)
{
    if (detail::RefusedOpen(kind, desired, service, false) == ERROR_SUCCESS)
        return false;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return true;
}

SC_HANDLE Granted(SC_HANDLE handle, detail::Object kind, DWORD desired, const char* service)
{
    if (handle)
        detail::Grant(handle, kind, desired, service, false);
    return Counted(handle);
}

DWORD ControlRight(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP: return SERVICE_STOP;
    case SERVICE_CONTROL_INTERROGATE: return SERVICE_INTERROGATE;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_PARAMCHANGE:
    case SERVICE_CONTROL_NETBINDADD:
    case SERVICE_CONTROL_NETBINDREMOVE:
    case SERVICE_CONTROL_NETBINDENABLE:
    case SERVICE_CONTROL_NETBINDDISABLE: return SERVICE_PAUSE_CONTINUE;
    }
    return control >= 128 && control <= 255 ? SERVICE_USER_DEFINED_CONTROL : 0;
}

// A recovery list that restarts the service needs the right to start it too.
DWORD ChangeConfig2Rights(DWORD infoLevel, const void* info)
{
    if (infoLevel != SERVICE_CONFIG_FAILURE_ACTIONS || !info)
        return SERVICE_CHANGE_CONFIG;
    const auto* actions = static_cast<const SERVICE_FAILURE_ACTIONSA*>(info);
    for (DWORD i = 0; actions->lpsaActions && i < actions->cActions; ++i)
        if (actions->lpsaActions[i].Type == SC_ACTION_RESTART)
            return SERVICE_CHANGE_CONFIG | SERVICE_START;
    return SERVICE_CHANGE_CONFIG;
}

// ANSI text (code page of the system) to UTF-16, NULs included.
std::wstring Widen(const char* text, size_t length)
{
    if (length == 0)
        return std::wstring();
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &wide[0], size);
    return wide;
}

struct WideArg {
    WideArg(const char* text) : present(text != nullptr), value(text ? Widen(text, strlen(text)) : std::wstring()) {}
    const wchar_t* get() const { return present ? value.c_str() : nullptr; }
    bool present;
    std::wstring value;
};

// A name as the rights checks compare it: in the ANSI code page, as the narrow calls name it.
std::string Narrow(const wchar_t* text)
{
    if (!text || !*text)
        return std::string();
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string narrow(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(size - 1));
    return narrow;
}

// A double-NUL list: every entry with its NUL, and the closing NUL.
std::wstring WidenMultiString(const char* list)
{
    const char* end = list;
    while (*end)
        end += strlen(end) + 1;
    return Widen(list, static_cast<size_t>(end - list) + 1);
}
} // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD desiredAccess)
{
    if (Injected(Call::OpenSCManager) || RefusedOpen(detail::Object::ScManager, desiredAccess, nullptr))
        return nullptr;
    return Granted(::OpenSCManagerA(machineName, databaseName, desiredAccess), detail::Object::ScManager, desiredAccess,
                   nullptr);
}

SC_HANDLE OpenServiceA(SC_HANDLE scManager, LPCSTR serviceName, DWORD desiredAccess)
{
    if (Injected(Call::OpenService) || Refused(scManager, SC_MANAGER_CONNECT))
        return nullptr;
    SC_HANDLE service = ::OpenServiceA(scManager, serviceName, desiredAccess);
    // The service's own security is checked once it is found, as on Windows.
    if (service && RefusedOpen(detail::Object::Service, desiredAccess, serviceName)) {
        ::CloseServiceHandle(service);
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return Granted(service, detail::Object::Service, desiredAccess, serviceName);
}

SC_HANDLE OpenServiceW(SC_HANDLE scManager, LPCWSTR serviceName, DWORD desiredAccess)
{
    if (Injected(Call::OpenService) || Refused(scManager, SC_MANAGER_CONNECT))
        return nullptr;
    SC_HANDLE service = ::OpenServiceW(scManager, serviceName, desiredAccess);
    const std::string name = Narrow(serviceName);
    if (service && RefusedOpen(detail::Object::Service, desiredAccess, name.c_str())) {
        ::CloseServiceHandle(service);
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return Granted(service, detail::Object::Service, desiredAccess, name.c_str());
}

SC_HANDLE CreateServiceA(SC_HANDLE scManager, LPCSTR serviceName, LPCSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCSTR binaryPathName,
                         LPCSTR loadOrderGroup, LPDWORD tagId, LPCSTR dependencies, LPCSTR serviceStartName,
                         LPCWSTR password)
{
    const WideArg name(serviceName), display(displayName), path(binaryPathName), group(loadOrderGroup),
        account(serviceStartName);
    std::wstring dependencyList;
    if (dependencies)
        dependencyList = WidenMultiString(dependencies);
    return platform::CreateServiceW(scManager, name.get(), display.get(), desiredAccess, serviceType, startType,
                                    errorControl, path.get(), group.get(), tagId,
                                    dependencies ? dependencyList.c_str() : nullptr, account.get(), password);
}

SC_HANDLE CreateServiceW(SC_HANDLE scManager, LPCWSTR serviceName, LPCWSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPathName,
                         LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies, LPCWSTR serviceStartName,
                         LPCWSTR password)
{
    detail::RecordPassword(password);
    if (Injected(Call::CreateService) || Refused(scManager, SC_MANAGER_CREATE_SERVICE))
        return nullptr;
    SC_HANDLE created =
        ::CreateServiceW(scManager, serviceName, displayName, desiredAccess, serviceType, startType, errorControl,
                         binaryPathName, loadOrderGroup, tagId, dependencies, serviceStartName, password);
    if (created) {
        detail::Grant(created, detail::Object::Service, desiredAccess, Narrow(serviceName).c_str(), false);
        detail::ForgetKept(created);
    }
    return Counted(created);
}

BOOL DeleteService(SC_HANDLE service)
{
    if (Injected(Call::DeleteService) || Refused(service, DELETE))
        return FALSE;
    const BOOL deleted = ::DeleteService(service);
    if (deleted)
        detail::ForgetKept(service);
    return deleted;
}

BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv)
{
    // Kept for the tests: Wine's service manager drops an empty argument on
    // its way to the service, so the service alone cannot witness it.
    detail::RecordStartArguments(argc, argv);
    if (Injected(Call::StartService) || Refused(service, SERVICE_START))
        return FALSE;
    return ::StartServiceA(service, argc, argv);
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status)
{
    if (Injected(Call::ControlService) || Refused(service, ControlRight(control)))
        return FALSE;
    return ::ControlService(service, control, status);
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status)
{
    if (Injected(Call::QueryServiceStatus) || Refused(service, SERVICE_QUERY_STATUS))
        return FALSE;
    return ::QueryServiceStatus(service, status);
}

BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufSize,
                          LPDWORD bytesNeeded)
{
    if (Injected(Call::QueryServiceStatusEx) || Refused(service, SERVICE_QUERY_STATUS))
        return FALSE;
    return ::QueryServiceStatusEx(service, infoLevel, buffer, bufSize, bytesNeeded);
}

BOOL QueryServiceConfigA(SC_HANDLE service, LPQUERY_SERVICE_CONFIGA config, DWORD bufSize, LPDWORD bytesNeeded)
{
    if (Injected(Call::QueryServiceConfig) || Refused(service, SERVICE_QUERY_CONFIG))
        return FALSE;
    return ::QueryServiceConfigA(service, config, bufSize, bytesNeeded);
}

BOOL QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW config, DWORD bufSize, LPDWORD bytesNeeded)
{
    if (Injected(Call::QueryServiceConfig) || Refused(service, SERVICE_QUERY_CONFIG))
        return FALSE;
    return ::QueryServiceConfigW(service, config, bufSize, bytesNeeded);
}

BOOL QueryServiceConfig2A(SC_HANDLE service, DWORD infoLevel, LPBYTE buffer, DWORD bufSize, LPDWORD bytesNeeded)
{
    if (Injected(Call::QueryServiceConfig2) || Refused(service, SERVICE_QUERY_CONFIG))
        return FALSE;
    BOOL kept = FALSE;
    if (detail::KeptQuery(service, infoLevel, buffer, bufSize, bytesNeeded, &kept))
        return kept;
    return ::QueryServiceConfig2A(service, infoLevel, buffer, bufSize, bytesNeeded);
}

BOOL QueryServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPBYTE buffer, DWORD bufSize, LPDWORD bytesNeeded)
{
    if (Injected(Call::QueryServiceConfig2) || Refused(service, SERVICE_QUERY_CONFIG))
        return FALSE;
    BOOL kept = FALSE;
    if (detail::KeptQuery(service, infoLevel, buffer, bufSize, bytesNeeded, &kept, true))
        return kept;
    return ::QueryServiceConfig2W(service, infoLevel, buffer, bufSize, bytesNeeded);
}

BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCSTR binaryPathName, LPCSTR loadOrderGroup, LPDWORD tagId, LPCSTR dependencies,
                          LPCSTR serviceStartName, LPCWSTR password, LPCSTR displayName)
{
    detail::RecordPassword(password);
    if (Injected(Call::ChangeServiceConfig) || Refused(service, SERVICE_CHANGE_CONFIG))
        return FALSE;
    const WideArg path(binaryPathName), group(loadOrderGroup), account(serviceStartName), display(displayName);
    std::wstring dependencyList;
    if (dependencies)
        dependencyList = WidenMultiString(dependencies);
    return ::ChangeServiceConfigW(service, serviceType, startType, errorControl, path.get(), group.get(), tagId,
                                  dependencies ? dependencyList.c_str() : nullptr, account.get(), password,
                                  display.get());
}

BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCWSTR binaryPathName, LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies,
                          LPCWSTR serviceStartName, LPCWSTR password, LPCWSTR displayName)
{
    detail::RecordPassword(password);
    if (Injected(Call::ChangeServiceConfig) || Refused(service, SERVICE_CHANGE_CONFIG))
        return FALSE;
    return ::ChangeServiceConfigW(service, serviceType, startType, errorControl, binaryPathName, loadOrderGroup, tagId,
                                  dependencies, serviceStartName, password, displayName);
}

BOOL ChangeServiceConfig2A(SC_HANDLE service, DWORD infoLevel, LPVOID info)
{
    if (Injected(Call::ChangeServiceConfig2) || Refused(service, ChangeConfig2Rights(infoLevel, info)))
        return FALSE;
    if (detail::KeptChange(service, infoLevel, info))
        return TRUE;
    return ::ChangeServiceConfig2A(service, infoLevel, info);
}

BOOL ChangeServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPVOID info)
{
    // The actions lie at the same place in the wide record as in the ANSI one.
    if (Injected(Call::ChangeServiceConfig2) || Refused(service, ChangeConfig2Rights(infoLevel, info)))
        return FALSE;
    if (detail::KeptChange(service, infoLevel, info, true))
        return TRUE;
    return ::ChangeServiceConfig2W(service, infoLevel, info);
}

BOOL EnumServicesStatusExA(SC_HANDLE scManager, SC_ENUM_TYPE infoLevel, DWORD serviceType, DWORD serviceState,
                           LPBYTE services, DWORD bufSize, LPDWORD bytesNeeded, LPDWORD servicesReturned,
                           LPDWORD resumeHandle, LPCSTR groupName)
{
    if (Injected(Call::EnumServicesStatus) || Refused(scManager, SC_MANAGER_ENUMERATE_SERVICE))
        return FALSE;
    return ::EnumServicesStatusExA(scManager, infoLevel, serviceType, serviceState, services, bufSize, bytesNeeded,
                                   servicesReturned, resumeHandle, groupName);
}

BOOL EnumServicesStatusExW(SC_HANDLE scManager, SC_ENUM_TYPE infoLevel, DWORD serviceType, DWORD serviceState,
                           LPBYTE services, DWORD bufSize, LPDWORD bytesNeeded, LPDWORD servicesReturned,
                           LPDWORD resumeHandle, LPCWSTR groupName)
{
    if (Injected(Call::EnumServicesStatus) || Refused(scManager, SC_MANAGER_ENUMERATE_SERVICE))
        return FALSE;
    return ::EnumServicesStatusExW(scManager, infoLevel, serviceType, serviceState, services, bufSize, bytesNeeded,
                                   servicesReturned, resumeHandle, groupName);
}

BOOL QueryServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor,
                                DWORD bufSize, LPDWORD bytesNeeded)
{
    if (Injected(Call::QueryServiceObjectSecurity) || Refused(service, READ_CONTROL))
        return FALSE;
    if (const std::vector<BYTE>* answer = detail::ServiceSecurity(service)) {
        *bytesNeeded = static_cast<DWORD>(answer->size());
        if (bufSize < answer->size()) {
            ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        memcpy(descriptor, answer->data(), answer->size());
        return TRUE;
    }
    BOOL kept = FALSE;
    if (detail::KeptSecurityQuery(service, info, static_cast<BYTE*>(descriptor), bufSize, bytesNeeded, &kept))
        return kept;
    return ::QueryServiceObjectSecurity(service, info, descriptor, bufSize, bytesNeeded);
}

BOOL SetServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor)
{
    const DWORD needed = ((info & DACL_SECURITY_INFORMATION) ? WRITE_DAC : 0) |
                         ((info & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) ? WRITE_OWNER : 0) |
                         ((info & SACL_SECURITY_INFORMATION) ? ACCESS_SYSTEM_SECURITY : 0);
    if (Injected(Call::SetServiceObjectSecurity) || Refused(service, needed))
        return FALSE;
    BOOL kept = FALSE;
    if (detail::KeptSecurityChange(service, info, descriptor, &kept))
        return kept;
    return ::SetServiceObjectSecurity(service, info, descriptor);
}

BOOL CloseServiceHandle(SC_HANDLE handle)
{
    // Closing is never made to fail: the handle count must stay true.
    DWORD ignored = 0;
    detail::ShouldFail(Call::CloseServiceHandle, &ignored);
    const BOOL closed = ::CloseServiceHandle(handle);
    if (closed) {
        detail::CountScHandle(-1);
        detail::Forget(handle);
    }
    return closed;
}

} // namespace platform
