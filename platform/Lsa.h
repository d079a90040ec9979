#pragma once
// The local security authority and access-token calls of the program. Like the
// registry calls, each returns ERROR_SUCCESS or the Win32 error code (the LSA's
// status already turned into one); the token calls behave as the advapi32
// functions of the same name (FALSE on failure, the reason in GetLastError).
#include <windows.h>

#include <ntsecapi.h>

#include "base/UniqueHandle.h"

namespace platform
{

DWORD LsaOpenPolicy(PLSA_UNICODE_STRING systemName, PLSA_OBJECT_ATTRIBUTES attributes, ACCESS_MASK desiredAccess,
                    PLSA_HANDLE policy);
DWORD LsaAddAccountRights(LSA_HANDLE policy, PSID account, PLSA_UNICODE_STRING rights, ULONG count);
DWORD LsaClose(LSA_HANDLE policy);
BOOL LookupAccountNameA(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidSize, LPSTR domainName,
                        LPDWORD domainSize, PSID_NAME_USE use);
BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, LPDWORD sidSize, LPWSTR domainName,
                        LPDWORD domainSize, PSID_NAME_USE use);
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid);
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                           PTOKEN_PRIVILEGES previousState, PDWORD returnLength);
BOOL LookupAccountSidA(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameSize, LPSTR domainName, LPDWORD domainSize,
                       PSID_NAME_USE use);
// netapi32's call, loaded on first use (the programs import no netapi32): the
// local groups of a user, nested ones too with LG_INCLUDE_INDIRECT. The
// buffer is freed with NetApiBufferFree below.
DWORD NetUserGetLocalGroups(LPCWSTR serverName, LPCWSTR userName, DWORD level, DWORD flags, LPBYTE* buffer,
                            DWORD preferredMaximum, LPDWORD entriesRead, LPDWORD totalEntries);
void NetApiBufferFree(LPVOID buffer);
// Closes an access token this layer opened.
BOOL CloseHandle(HANDLE handle);

using LsaHandle = base::UniqueHandle<base::HandleTraits<LSA_HANDLE, platform::LsaClose>>;
using NetBuffer = base::UniqueHandle<base::HandleTraits<LPVOID, platform::NetApiBufferFree>>;
using TokenHandle = base::UniqueHandle<base::HandleTraits<HANDLE, platform::CloseHandle>>;

} // namespace platform
