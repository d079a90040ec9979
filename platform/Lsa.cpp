#include "platform/Lsa.h"

#include "base/SystemLibraries.h"
#include "platform/Faults.h"

namespace platform
{
namespace
{
// For the calls that report through GetLastError.
bool Injected(Call call)
{
    DWORD error = 0;
    if (!detail::ShouldFail(call, &error))
        return false;
    ::SetLastError(error);
    return true;
}

// For the calls that return their code.
bool Injected(Call call, DWORD* error)
{
    return detail::ShouldFail(call, error);
}
} // namespace

DWORD LsaOpenPolicy(PLSA_UNICODE_STRING systemName, PLSA_OBJECT_ATTRIBUTES attributes, ACCESS_MASK desiredAccess,
                    PLSA_HANDLE policy)
{
    DWORD error = 0;
    if (Injected(Call::LsaOpenPolicy, &error))
        return error;
    if (const DWORD refused = detail::RefusedPolicyOpen(desiredAccess))
        return refused;
    const NTSTATUS status = ::LsaOpenPolicy(systemName, attributes, desiredAccess, policy);
    if (status != 0)
        return ::LsaNtStatusToWinError(status);
    if (*policy)
        detail::CountLsaHandle(+1);
    return ERROR_SUCCESS;
}

DWORD LsaAddAccountRights(LSA_HANDLE policy, PSID account, PLSA_UNICODE_STRING rights, ULONG count)
{
    DWORD error = 0;
    if (Injected(Call::LsaAddAccountRights, &error))
        return error;
    return ::LsaNtStatusToWinError(::LsaAddAccountRights(policy, account, rights, count));
}

DWORD LsaClose(LSA_HANDLE policy)
{
    // Closing is never made to fail: the handle count must stay true.
    DWORD ignored = 0;
    detail::ShouldFail(Call::LsaClose, &ignored);
    const NTSTATUS status = ::LsaClose(policy);
    if (status == 0)
        detail::CountLsaHandle(-1);
    return ::LsaNtStatusToWinError(status);
}

BOOL LookupAccountNameA(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidSize, LPSTR domainName,
                        LPDWORD domainSize, PSID_NAME_USE use)
{
    if (Injected(Call::LookupAccountName))
        return FALSE;
    return ::LookupAccountNameA(systemName, accountName, sid, sidSize, domainName, domainSize, use);
}

BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, LPDWORD sidSize, LPWSTR domainName,
                        LPDWORD domainSize, PSID_NAME_USE use)
{
    if (Injected(Call::LookupAccountName))
        return FALSE;
    return ::LookupAccountNameW(systemName, accountName, sid, sidSize, domainName, domainSize, use);
}

BOOL LookupAccountSidA(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameSize, LPSTR domainName, LPDWORD domainSize,
                       PSID_NAME_USE use)
{
    if (Injected(Call::LookupAccountSid))
        return FALSE;
    return ::LookupAccountSidA(systemName, sid, name, nameSize, domainName, domainSize, use);
}

namespace
{
// netapi32 stays loaded once asked for: its buffers are freed through it. It
// is no KnownDLL: by bare name a copy beside the program would be the one run.
FARPROC NetApi(const char* name)
{
    static const HMODULE module = base::LoadSystemLibrary(L"netapi32.dll");
    return module ? ::GetProcAddress(module, name) : nullptr;
}
} // namespace

DWORD NetUserGetLocalGroups(LPCWSTR serverName, LPCWSTR userName, DWORD level, DWORD flags, LPBYTE* buffer,
                            DWORD preferredMaximum, LPDWORD entriesRead, LPDWORD totalEntries)
{
    DWORD error = 0;
    if (Injected(Call::NetUserGetLocalGroups, &error))
        return error;
    using Function = DWORD(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, DWORD, LPBYTE*, DWORD, LPDWORD, LPDWORD);
    const auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(NetApi("NetUserGetLocalGroups")));
    if (!function)
        return ERROR_PROC_NOT_FOUND;
    return function(serverName, userName, level, flags, buffer, preferredMaximum, entriesRead, totalEntries);
}

void NetApiBufferFree(LPVOID buffer)
{
    using Function = DWORD(WINAPI*)(LPVOID);
    const auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(NetApi("NetApiBufferFree")));
    if (buffer && function)
        function(buffer);
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token)
{
    if (Injected(Call::OpenProcessToken))
        return FALSE;
    const BOOL opened = ::OpenProcessToken(process, desiredAccess, token);
    if (opened)
        detail::CountToken(+1);
    return opened;
}

BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid)
{
    if (Injected(Call::LookupPrivilegeValue))
        return FALSE;
    return ::LookupPrivilegeValueA(systemName, name, luid);
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                           PTOKEN_PRIVILEGES previousState, PDWORD returnLength)
{
    if (Injected(Call::AdjustTokenPrivileges))
        return FALSE;
    return ::AdjustTokenPrivileges(token, disableAll, newState, bufferLength, previousState, returnLength);
}

BOOL CloseHandle(HANDLE handle)
{
    DWORD ignored = 0;
    detail::ShouldFail(Call::CloseHandle, &ignored);
    const BOOL closed = ::CloseHandle(handle);
    if (closed)
        detail::CountToken(-1);
    return closed;
}

} // namespace platform
