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
} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    LONG error = 0;
    if (Injected(Call::RegOpenKeyEx, &error))
        return error;
    return CountedOpen(::RegOpenKeyExA(key, subKey, options, desired, result), result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    LONG error = 0;
    if (Injected(Call::RegCreateKeyEx, &error))
        return error;
    return CountedOpen(
        ::RegCreateKeyExA(key, subKey, reserved, keyClass, options, desired, security, result, disposition), result);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptor, PFILETIME lastWriteTime)
{
    LONG error = 0;
    if (Injected(Call::RegQueryInfoKey, &error))
        return error;
    return ::RegQueryInfoKeyA(key, keyClass, classLength, reserved, subKeys, maxSubKeyLength, maxClassLength, values,
                              maxValueNameLength, maxValueLength, securityDescriptor, lastWriteTime);
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime)
{
    LONG error = 0;
    if (Injected(Call::RegEnumKeyEx, &error))
        return error;
    return ::RegEnumKeyExA(key, index, name, nameLength, reserved, keyClass, classLength, lastWriteTime);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataLength)
{
    LONG error = 0;
    if (Injected(Call::RegEnumValue, &error))
        return error;
    return ::RegEnumValueA(key, index, valueName, valueNameLength, reserved, type, data, dataLength);
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG dataLength)
{
    LONG error = 0;
    if (Injected(Call::RegQueryValue, &error))
        return error;
    return ::RegQueryValueA(key, subKey, data, dataLength);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength)
{
    LONG error = 0;
    if (Injected(Call::RegQueryValueEx, &error))
        return error;
    return ::RegQueryValueExA(key, valueName, reserved, type, data, dataLength);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataLength)
{
    LONG error = 0;
    if (Injected(Call::RegSetValueEx, &error))
        return error;
    return ::RegSetValueExA(key, valueName, reserved, type, data, dataLength);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    LONG error = 0;
    if (Injected(Call::RegDeleteValue, &error))
        return error;
    return ::RegDeleteValueA(key, valueName);
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey)
{
    LONG error = 0;
    if (Injected(Call::RegDeleteTree, &error))
        return error;
    return ::RegDeleteTreeA(key, subKey);
}

LONG RegCloseKey(HKEY key)
{
    DWORD ignored = 0;
    detail::ShouldFail(Call::RegCloseKey, &ignored);
    const LONG result = ::RegCloseKey(key);
    if (result == ERROR_SUCCESS)
        detail::CountRegKey(-1);
    return result;
}

} // namespace platform
