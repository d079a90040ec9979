#pragma once
// Every value stored under a service's Parameters key, and which of them our
// host carries out. A service set up by the other wrapper may hold values our
// host has no row for (its later switches, or a hook of a pair it lacks):
// they stay where they are, and whoever moves the service is told of each.
#include <windows.h>

#include <string>
#include <vector>

namespace hosted
{

// A value's place under the Parameters key: its name, behind the names of the
// subkeys that hold it ("AppEvents\Start\Pre"); a subkey's default value ends
// with the backslash ("AppExit\").
using StoredName = std::string;

// Every value under the service's Parameters key and its subkeys, in the
// registry's order, each key's values before its subkeys'. Returns the
// registry code of opening the Parameters key (ERROR_FILE_NOT_FOUND when there
// is none); a subkey that cannot be read is left out.
LONG ReadStoredNames(const std::string& serviceName, std::vector<StoredName>* names);

// True when the host reads the value: a row of the settings table, directly
// under Parameters, or the default value of the subkey that a row lives in,
// an exit code's action, or one of the hooks it runs ("AppEvents\Start\Pre").
// Names are compared as the registry compares them, in any case.
bool IsCarriedOut(const StoredName& name);
// The names the host does not carry out, in the order given.
std::vector<StoredName> NotCarriedOut(const std::vector<StoredName>& names);

} // namespace hosted
