#pragma once
// A service's registry values (HKLM\System\CurrentControlSet\Services\<name>)
// read back straight through advapi32.
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace support
{

// The SCM's key of every service, and of one service, relative to HKEY_LOCAL_MACHINE.
extern const char kServicesKeyPath[];
std::string ServiceKeyPath(const std::string& name);

bool ServiceKeyExists(const std::string& name);
// false when the value is missing or of another type.
bool ReadDword(const std::string& name, const char* value, DWORD& out);
// A REG_SZ or REG_EXPAND_SZ (unexpanded), its terminating nulls removed.
bool ReadString(const std::string& name, const char* value, std::string& out);
// A REG_MULTI_SZ as its entries; empty when missing.
std::vector<std::string> ReadMultiString(const std::string& name, const char* value);
// Whether the value exists, of any type.
bool HasValue(const std::string& name, const char* value);

// Every value of the service's key and its subkeys, each by its place
// ("Parameters\AppExit\" for a subkey's default value) with its type and bytes.
using KeyTree = std::map<std::string, std::pair<DWORD, std::string>>;
KeyTree ReadServiceKeyTree(const std::string& name);

} // namespace support
