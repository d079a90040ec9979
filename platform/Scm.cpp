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
    // For a password: no copy of it outlives the call.
    void Wipe()
    {
        if (!value.empty())
            ::SecureZeroMemory(&value[0], value.size() * sizeof(wchar_t));
    }
    bool present;
    std::wstring value;
};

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
    if (Injected(Call::OpenSCManager))
        return nullptr;
    return Counted(::OpenSCManagerA(machineName, databaseName, desiredAccess));
}

SC_HANDLE OpenServiceA(SC_HANDLE scManager, LPCSTR serviceName, DWORD desiredAccess)
{
    if (Injected(Call::OpenService))
        return nullptr;
    return Counted(::OpenServiceA(scManager, serviceName, desiredAccess));
}

SC_HANDLE CreateServiceA(SC_HANDLE scManager, LPCSTR serviceName, LPCSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCSTR binaryPathName,
                         LPCSTR loadOrderGroup, LPDWORD tagId, LPCSTR dependencies, LPCSTR serviceStartName,
                         LPCSTR password)
{
    if (Injected(Call::CreateService))
        return nullptr;
    const WideArg name(serviceName), display(displayName), path(binaryPathName), group(loadOrderGroup),
        account(serviceStartName);
    WideArg secret(password);
    std::wstring dependencyList;
    if (dependencies)
        dependencyList = WidenMultiString(dependencies);
    SC_HANDLE created = ::CreateServiceW(scManager, name.get(), display.get(), desiredAccess, serviceType, startType,
                                         errorControl, path.get(), group.get(), tagId,
                                         dependencies ? dependencyList.c_str() : nullptr, account.get(), secret.get());
    const DWORD error = ::GetLastError();
    secret.Wipe();
    ::SetLastError(error);
    return Counted(created);
}

BOOL DeleteService(SC_HANDLE service)
{
    if (Injected(Call::DeleteService))
        return FALSE;
    return ::DeleteService(service);
}

BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv)
{
    // Kept for the tests: Wine's service manager drops an empty argument on
    // its way to the service, so the service alone cannot witness it.
    detail::RecordStartArguments(argc, argv);
    if (Injected(Call::StartService))
        return FALSE;
    return ::StartServiceA(service, argc, argv);
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status)
{
    if (Injected(Call::ControlService))
        return FALSE;
    return ::ControlService(service, control, status);
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status)
{
    if (Injected(Call::QueryServiceStatus))
        return FALSE;
    return ::QueryServiceStatus(service, status);
}

BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufSize,
                          LPDWORD bytesNeeded)
{
    if (Injected(Call::QueryServiceStatusEx))
        return FALSE;
    return ::QueryServiceStatusEx(service, infoLevel, buffer, bufSize, bytesNeeded);
}

BOOL QueryServiceConfigA(SC_HANDLE service, LPQUERY_SERVICE_CONFIGA config, DWORD bufSize, LPDWORD bytesNeeded)
{
    if (Injected(Call::QueryServiceConfig))
        return FALSE;
    return ::QueryServiceConfigA(service, config, bufSize, bytesNeeded);
}

BOOL QueryServiceConfig2A(SC_HANDLE service, DWORD infoLevel, LPBYTE buffer, DWORD bufSize, LPDWORD bytesNeeded)
{
    if (Injected(Call::QueryServiceConfig2))
        return FALSE;
    return ::QueryServiceConfig2A(service, infoLevel, buffer, bufSize, bytesNeeded);
}

BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCSTR binaryPathName, LPCSTR loadOrderGroup, LPDWORD tagId, LPCSTR dependencies,
                          LPCSTR serviceStartName, LPCSTR password, LPCSTR displayName)
{
    if (Injected(Call::ChangeServiceConfig))
        return FALSE;
    const WideArg path(binaryPathName), group(loadOrderGroup), account(serviceStartName), display(displayName);
    WideArg secret(password);
    std::wstring dependencyList;
    if (dependencies)
        dependencyList = WidenMultiString(dependencies);
    const BOOL changed = ::ChangeServiceConfigW(service, serviceType, startType, errorControl, path.get(), group.get(),
                                                tagId, dependencies ? dependencyList.c_str() : nullptr, account.get(),
                                                secret.get(), display.get());
    const DWORD error = ::GetLastError();
    secret.Wipe();
    ::SetLastError(error);
    return changed;
}

BOOL ChangeServiceConfig2A(SC_HANDLE service, DWORD infoLevel, LPVOID info)
{
    if (Injected(Call::ChangeServiceConfig2))
        return FALSE;
    return ::ChangeServiceConfig2A(service, infoLevel, info);
}

BOOL EnumServicesStatusExA(SC_HANDLE scManager, SC_ENUM_TYPE infoLevel, DWORD serviceType, DWORD serviceState,
                           LPBYTE services, DWORD bufSize, LPDWORD bytesNeeded, LPDWORD servicesReturned,
                           LPDWORD resumeHandle, LPCSTR groupName)
{
    if (Injected(Call::EnumServicesStatus))
        return FALSE;
    return ::EnumServicesStatusExA(scManager, infoLevel, serviceType, serviceState, services, bufSize, bytesNeeded,
                                   servicesReturned, resumeHandle, groupName);
}

BOOL CloseServiceHandle(SC_HANDLE handle)
{
    // Closing is never made to fail: the handle count must stay true.
    DWORD ignored = 0;
    detail::ShouldFail(Call::CloseServiceHandle, &ignored);
    const BOOL closed = ::CloseServiceHandle(handle);
    if (closed)
        detail::CountScHandle(-1);
    return closed;
}

} // namespace platform
