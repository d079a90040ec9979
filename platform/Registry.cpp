#include "platform/Registry.h"

#include "platform/Faults.h"

namespace platform
{
namespace
{
bool Injected(Call call, LONG* error)
{
    DWORD code = 0;
    if (!detail::ShouldFail(call, &code))
        return false;
    *error = static_cast<LONG>(code);
    return true;
}

LONG CountedOpen(LONG result, PHKEY key)
{
    if (result == ERROR_SUCCESS && key && *key)
        detail::CountRegKey(+1);
    return result;
}

// ERROR_ACCESS_DENIED when the handle lacks a right the call needs, as Windows
// answers; a predefined root has them all.
LONG Refused(HKEY key, DWORD needed)
{
    return detail::Lacks(key, needed) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

#ifdef KORVALD_TEST_SEAMS
// A key's path as the rights record names it.
std::string PathName(LPCSTR subKey)
{
    return subKey ? subKey : "";
}
std::string PathName(LPCWSTR subKey)
{
    std::string narrow;
    for (; subKey && *subKey; ++subKey)
        narrow += *subKey < 0x80 ? static_cast<char>(*subKey) : '?';
    return narrow;
}
#endif

// Opening a key relative to a handle needs no right on that handle, only on
// the key opened; making a new key needs the right to make it under its parent.
template <class Char>
LONG Opened(HKEY parent, const Char* subKey, REGSAM desired, LONG result, PHKEY key, DWORD disposition = 0)
{
#ifdef KORVALD_TEST_SEAMS
    if (result == ERROR_SUCCESS && key && *key)
        detail::Grant(*key, detail::Object::Key, desired, PathName(subKey).c_str(), detail::UnderLocalMachine(parent));
    if (result == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY)
        detail::Lacks(parent, KEY_CREATE_SUB_KEY);
#else
    (void)parent, (void)subKey, (void)desired, (void)disposition;
#endif
    return CountedOpen(result, key);
}

LONG SystemOpen(HKEY key, LPCSTR subKey, REGSAM desired, PHKEY result)
{
    return ::RegOpenKeyExA(key, subKey, 0, desired, result);
}
LONG SystemOpen(HKEY key, LPCWSTR subKey, REGSAM desired, PHKEY result)
{
    return ::RegOpenKeyExW(key, subKey, 0, desired, result);
}

template <class Char> bool Exists(HKEY key, const Char* subKey, REGSAM desired)
{
    HKEY probe = nullptr;
    if (SystemOpen(key, subKey, KEY_QUERY_VALUE | (desired & (KEY_WOW64_32KEY | KEY_WOW64_64KEY)), &probe) !=
        ERROR_SUCCESS)
        return false;
    ::RegCloseKey(probe);
    return true;
}

// The checks of an open or a create, the same for the narrow and the wide
// call: ERROR_SUCCESS when the system is to be asked.
LONG CheckOpen(HKEY key, REGSAM desired)
{
    LONG error = 0;
    if (Injected(Call::RegOpenKeyEx, &error))
        return error;
    if (detail::RefusedOpen(detail::Object::Key, desired, nullptr, detail::UnderLocalMachine(key)) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

template <class Char> LONG CheckCreate(HKEY key, const Char* subKey, REGSAM desired)
{
    LONG error = 0;
    if (Injected(Call::RegCreateKeyEx, &error))
        return error;
    if (detail::RefusedOpen(detail::Object::Key, desired, nullptr, detail::UnderLocalMachine(key)) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    // Only a key that must be made needs the right to make it under its parent.
    const bool mayCreate = !detail::LacksUnused(key, KEY_CREATE_SUB_KEY) &&
                           detail::RefusedOpen(detail::Object::Key, KEY_CREATE_SUB_KEY, nullptr,
                                               detail::UnderLocalMachine(key)) == ERROR_SUCCESS;
    if (!mayCreate && !Exists(key, subKey, desired))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// The checks of a call on an open key that needs `needed` of it.
LONG CheckKeyCall(Call call, HKEY key, DWORD needed)
{
    LONG error = 0;
    if (Injected(call, &error))
        return error;
    return Refused(key, needed);
}

// As RegDeleteKey: a named subkey is opened anew for deleting, so the
// handle's rights matter only when the handle's own key is emptied.
template <class Char> LONG CheckDeleteTree(HKEY key, const Char* subKey)
{
    LONG error = 0;
    if (Injected(Call::RegDeleteTree, &error))
        return error;
    const DWORD treeRights = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
    if (subKey && *subKey)
        return detail::RefusedOpen(detail::Object::Key, treeRights, nullptr, detail::UnderLocalMachine(key)) !=
                       ERROR_SUCCESS
                   ? ERROR_ACCESS_DENIED
                   : ERROR_SUCCESS;
    return Refused(key, treeRights | KEY_SET_VALUE);
}
} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    const LONG checked = CheckOpen(key, desired);
    if (checked != ERROR_SUCCESS)
        return checked;
    return Opened(key, subKey, desired, ::RegOpenKeyExA(key, subKey, options, desired, result), result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    const LONG checked = CheckCreate(key, subKey, desired);
    if (checked != ERROR_SUCCESS)
        return checked;
    DWORD made = 0;
    const LONG created = ::RegCreateKeyExA(key, subKey, reserved, keyClass, options, desired, security, result, &made);
    if (disposition)
        *disposition = made;
    return Opened(key, subKey, desired, created, result, made);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptor, PFILETIME lastWriteTime)
{
    LONG error = 0;
    if (Injected(Call::RegQueryInfoKey, &error))
        return error;
    if (Refused(key, KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    return ::RegQueryInfoKeyA(key, keyClass, classLength, reserved, subKeys, maxSubKeyLength, maxClassLength, values,
                              maxValueNameLength, maxValueLength, securityDescriptor, lastWriteTime);
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime)
{
    const LONG checked = CheckKeyCall(Call::RegEnumKeyEx, key, KEY_ENUMERATE_SUB_KEYS);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegEnumKeyExA(key, index, name, nameLength, reserved, keyClass, classLength, lastWriteTime);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataLength)
{
    const LONG checked = CheckKeyCall(Call::RegEnumValue, key, KEY_QUERY_VALUE);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegEnumValueA(key, index, valueName, valueNameLength, reserved, type, data, dataLength);
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG dataLength)
{
    LONG error = 0;
    if (Injected(Call::RegQueryValue, &error))
        return error;
    // With a subkey the call opens that key itself, for querying.
    if ((!subKey || !*subKey) && Refused(key, KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    return ::RegQueryValueA(key, subKey, data, dataLength);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength)
{
    const LONG checked = CheckKeyCall(Call::RegQueryValueEx, key, KEY_QUERY_VALUE);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegQueryValueExA(key, valueName, reserved, type, data, dataLength);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataLength)
{
    const LONG checked = CheckKeyCall(Call::RegSetValueEx, key, KEY_SET_VALUE);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegSetValueExA(key, valueName, reserved, type, data, dataLength);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    const LONG checked = CheckKeyCall(Call::RegDeleteValue, key, KEY_SET_VALUE);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegDeleteValueA(key, valueName);
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey)
{
    const LONG checked = CheckDeleteTree(key, subKey);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegDeleteTreeA(key, subKey);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    const LONG checked = CheckOpen(key, desired);
    if (checked != ERROR_SUCCESS)
        return checked;
    return Opened(key, subKey, desired, ::RegOpenKeyExW(key, subKey, options, desired, result), result);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    const LONG checked = CheckCreate(key, subKey, desired);
    if (checked != ERROR_SUCCESS)
        return checked;
    DWORD made = 0;
    const LONG created = ::RegCreateKeyExW(key, subKey, reserved, keyClass, options, desired, security, result, &made);
    if (disposition)
        *disposition = made;
    return Opened(key, subKey, desired, created, result, made);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime)
{
    const LONG checked = CheckKeyCall(Call::RegEnumKeyEx, key, KEY_ENUMERATE_SUB_KEYS);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegEnumKeyExW(key, index, name, nameLength, reserved, keyClass, classLength, lastWriteTime);
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataLength)
{
    const LONG checked = CheckKeyCall(Call::RegEnumValue, key, KEY_QUERY_VALUE);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegEnumValueW(key, index, valueName, valueNameLength, reserved, type, data, dataLength);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength)
{
    const LONG checked = CheckKeyCall(Call::RegQueryValueEx, key, KEY_QUERY_VALUE);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegQueryValueExW(key, valueName, reserved, type, data, dataLength);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataLength)
{
    const LONG checked = CheckKeyCall(Call::RegSetValueEx, key, KEY_SET_VALUE);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegSetValueExW(key, valueName, reserved, type, data, dataLength);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    const LONG checked = CheckKeyCall(Call::RegDeleteValue, key, KEY_SET_VALUE);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegDeleteValueW(key, valueName);
}

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey)
{
    const LONG checked = CheckDeleteTree(key, subKey);
    if (checked != ERROR_SUCCESS)
        return checked;
    return ::RegDeleteTreeW(key, subKey);
}

LONG RegCloseKey(HKEY key)
{
    DWORD ignored = 0;
    detail::ShouldFail(Call::RegCloseKey, &ignored);
    const LONG result = ::RegCloseKey(key);
    if (result == ERROR_SUCCESS) {
        detail::CountRegKey(-1);
        detail::Forget(key);
    }
    return result;
}

} // namespace platform
