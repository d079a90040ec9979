#include "services/hosting/StoredValues.h"

#include "platform/Registry.h"
#include "services/hosting/HostedSettings.h"

namespace hosted
{
namespace
{
// Listing a key's values and subkeys, and nothing more.
const REGSAM kListAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;

// The other wrapper nests its hooks two keys deep; deeper still is read as
// far as this, so that a looping or hostile tree cannot keep the reading going.
const int kMaxDepth = 8;

// The registry's longest names and their ends: a key's 255 characters, a value's 16383.
const DWORD kKeyNameBuffer = 256;
const DWORD kValueNameBuffer = 16384;

void ReadKey(HKEY key, const std::string& prefix, int depth, std::vector<StoredName>* names)
{
    std::vector<char> valueName(kValueNameBuffer);
    for (DWORD index = 0;; ++index) {
        DWORD length = kValueNameBuffer;
        const LONG code =
            platform::RegEnumValueA(key, index, valueName.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (code != ERROR_SUCCESS)
            break;
        names->push_back(prefix + std::string(valueName.data(), length));
    }
    if (depth >= kMaxDepth)
        return;
    char keyName[kKeyNameBuffer];
    for (DWORD index = 0;; ++index) {
        DWORD length = kKeyNameBuffer;
        const LONG code = platform::RegEnumKeyExA(key, index, keyName, &length, nullptr, nullptr, nullptr, nullptr);
        if (code != ERROR_SUCCESS)
            break;
        const std::string subkeyName(keyName, length);
        platform::RegKey subkey;
        if (platform::RegOpenKeyExA(key, subkeyName.c_str(), 0, kListAccess, subkey.put()) == ERROR_SUCCESS)
            ReadKey(subkey.get(), prefix + subkeyName + "\\", depth + 1, names);
    }
}

bool SameName(const std::string& a, const char* b)
{
    return lstrcmpiA(a.c_str(), b) == 0;
}
} // namespace

LONG ReadStoredNames(const std::string& serviceName, std::vector<StoredName>* names)
{
    platform::RegKey key;
    const LONG opened = platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, scm::ParametersKeyPath(serviceName).c_str(), 0,
                                                kListAccess, key.put());
    if (opened == ERROR_SUCCESS)
        ReadKey(key.get(), std::string(), 0, names);
    return opened;
}

bool IsCarriedOut(const StoredName& name)
{
    const size_t slash = name.find('\\');
    // A row kept as the default value of a subkey of its name ("AppExit\").
    const bool subkeyDefault = slash != std::string::npos && slash + 1 == name.size();
    // An action for one exit code, beside the default one.
    if (slash != std::string::npos && SameName(name.substr(0, slash), kAppExit) &&
        IsExitCodeName(name.substr(slash + 1)))
        return true;
    // A hook of one of the pairs the host runs.
    if (IsHookValueName(name))
        return true;
    if (slash != std::string::npos && !subkeyDefault)
        return false;
    const std::string rowName = name.substr(0, slash);
    for (const Value& value : Values())
        if (value.inSubkey == subkeyDefault && SameName(rowName, value.name))
            return true;
    return false;
}

std::vector<StoredName> NotCarriedOut(const std::vector<StoredName>& names)
{
    std::vector<StoredName> ignored;
    for (const StoredName& name : names)
        if (!IsCarriedOut(name))
            ignored.push_back(name);
    return ignored;
}

} // namespace hosted
