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

// Opening a key relative to a handle needs no right on that handle, only on
// the key opened.
LONG Opened(HKEY parent, REGSAM desired, LONG result, PHKEY key)
{
    if (result == ERROR_SUCCESS && key && *key)
        detail::Grant(*key, detail::Object::Key, desired, nullptr, detail::UnderLocalMachine(parent));
    return CountedOpen(result, key);
}

bool Exists(HKEY key, LPCSTR subKey, REGSAM desired)
{
    HKEY probe = nullptr;
    if (::RegOpenKeyExA(key, subKey, 0, KEY_QUERY_VALUE | (desired & (KEY_WOW64_32KEY | KEY_WOW64_64KEY)), &probe) !=
        ERROR_SUCCESS)
        return false;
    ::RegCloseKey(probe);
    return true;
}
} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    LONG error = 0;
    if (Injected(Call::RegOpenKeyEx, &error))
        return error;
    if (detail::RefusedOpen(detail::Object::Key, desired, nullptr, detail::UnderLocalMachine(key)) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    return Opened(key, desired, ::RegOpenKeyExA(key, subKey, options, desired, result), result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    LONG error = 0;
    if (Injected(Call::RegCreateKeyEx, &error))
        return error;
    if (detail::RefusedOpen(detail::Object::Key, desired, nullptr, detail::UnderLocalMachine(key)) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    // Only a key that must be made needs the right to make it under its parent.
    const bool mayCreate = Refused(key, KEY_CREATE_SUB_KEY) == ERROR_SUCCESS &&
                           detail::RefusedOpen(detail::Object::Key, KEY_CREATE_SUB_KEY, nullptr,
                                               detail::UnderLocalMachine(key)) == ERROR_SUCCESS;
    if (!mayCreate && !Exists(key, subKey, desired))
        return ERROR_ACCESS_DENIED;
    return Opened(key, desired,
                  ::RegCreateKeyExA(key, subKey, reserved, keyClass, options, desired, security, result, disposition),
                  result);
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
    LONG error = 0;
    if (Injected(Call::RegEnumKeyEx, &error))
        return error;
    if (Refused(key, KEY_ENUMERATE_SUB_KEYS) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    return ::RegEnumKeyExA(key, index, name, nameLength, reserved, keyClass, classLength, lastWriteTime);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataLength)
{
    LONG error = 0;
    if (Injected(Call::RegEnumValue, &error))
        return error;
    if (Refused(key, KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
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
    LONG error = 0;
    if (Injected(Call::RegQueryValueEx, &error))
        return error;
    if (Refused(key, KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    return ::RegQueryValueExA(key, valueName, reserved, type, data, dataLength);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataLength)
{
    LONG error = 0;
    if (Injected(Call::RegSetValueEx, &error))
        return error;
    if (Refused(key, KEY_SET_VALUE) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    return ::RegSetValueExA(key, valueName, reserved, type, data, dataLength);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    LONG error = 0;
    if (Injected(Call::RegDeleteValue, &error))
        return error;
    if (Refused(key, KEY_SET_VALUE) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    return ::RegDeleteValueA(key, valueName);
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey)
{
    LONG error = 0;
    if (Injected(Call::RegDeleteTree, &error))
        return error;
    // As RegDeleteKey: a named subkey is opened anew for deleting, so the
    // handle's rights matter only when the handle's own key is emptied.
    const DWORD treeRights = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
    if (subKey && *subKey) {
        if (detail::RefusedOpen(detail::Object::Key, treeRights, nullptr, detail::UnderLocalMachine(key)) !=
            ERROR_SUCCESS)
            return ERROR_ACCESS_DENIED;
    } else if (Refused(key, treeRights | KEY_SET_VALUE) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    return ::RegDeleteTreeA(key, subKey);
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
