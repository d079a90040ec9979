#include "support/Registry.h"

#include <cstring>

namespace support
{
const char kServicesKeyPath[] = "System\\CurrentControlSet\\Services";

std::string ServiceKeyPath(const std::string& name)
{
    return std::string(kServicesKeyPath) + "\\" + name;
}

namespace
{

bool ReadValue(const std::string& name, const char* value, DWORD& type, std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG result = ::RegQueryValueExA(key, value, nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        data.assign(size, 0);
        result = ::RegQueryValueExA(key, value, nullptr, &type, data.data(), &size);
        data.resize(size);
    }
    ::RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
} // namespace

bool ServiceKeyExists(const std::string& name)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

bool ReadDword(const std::string& name, const char* value, DWORD& out)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(name, value, type, data) || type != REG_DWORD || data.size() != sizeof(DWORD))
        return false;
    memcpy(&out, data.data(), sizeof(DWORD));
    return true;
}

bool ReadString(const std::string& name, const char* value, std::string& out)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(name, value, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    out.assign(reinterpret_cast<const char*>(data.data()), data.size());
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return true;
}

std::vector<std::string> ReadMultiString(const std::string& name, const char* value)
{
    std::vector<std::string> entries;
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(name, value, type, data) || type != REG_MULTI_SZ)
        return entries;
    std::string current;
    for (BYTE b : data) {
        if (b != 0) {
            current += static_cast<char>(b);
        } else if (!current.empty()) {
            entries.push_back(current);
            current.clear();
        }
    }
    return entries;
}

bool HasValue(const std::string& name, const char* value)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    return ReadValue(name, value, type, data);
}

namespace
{
void ReadTree(HKEY key, const std::string& prefix, KeyTree& tree)
{
    std::vector<char> name(16384);
    std::vector<BYTE> data;
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size()), type = 0, size = 0;
        if (::RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        data.assign(size, 0);
        nameLength = static_cast<DWORD>(name.size());
        ::RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        tree[prefix + std::string(name.data(), nameLength)] = {type, std::string(data.begin(), data.begin() + size)};
    }
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExA(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::string subkey(name.data(), nameLength);
        HKEY child = nullptr;
        if (::RegOpenKeyExA(key, subkey.c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS) {
            ReadTree(child, prefix + subkey + "\\", tree);
            ::RegCloseKey(child);
        }
    }
}
} // namespace

KeyTree ReadServiceKeyTree(const std::string& name)
{
    KeyTree tree;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ReadTree(key, std::string(), tree);
        ::RegCloseKey(key);
    }
    return tree;
}

} // namespace support
