#pragma once
// The service manager and registry as an end-to-end test checks them, straight
// through advapi32 beside the program under test.
#include <windows.h>

#include <string>

namespace driver
{

// A service name no other run uses: prefix, process id and a tick count.
std::string UniqueServiceName(const char* prefix);
// Creates a service of its own process, started on demand, with the name as
// its display name; false when the service manager refuses.
bool CreateDemandService(const std::string& name, const std::string& path);
// Deletes the service if there is one of that name.
void DeleteServiceIfThere(const std::string& name);
// Whether the service's registry key exists.
bool ServiceKeyExists(const std::string& name);

} // namespace driver
