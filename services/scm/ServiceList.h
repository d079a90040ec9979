#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace scm
{
// What the listing meets on its way, told to the caller the moment it happens.
enum class ServiceListEvent {
    KeyNotOpened, // the Services key could not be opened: nothing is listed
    KeyCreated,   // the Services key had to be created: the listing goes on
    ScmNotOpened, // the SCM could not be opened: nothing is listed
};

struct ServiceListing {
    // False when the key or the SCM could not be opened; `error` then holds the reason.
    bool complete = false;
    DWORD error = ERROR_SUCCESS;
    std::vector<std::string> names;
};

// The installed services a user may pick: the subkeys of the Services key
// whose service is neither disabled nor a kernel or file system driver, in
// registry order. Keeps no handle.
ServiceListing ListInstalledServices(const std::function<void(ServiceListEvent, DWORD error)>& onEvent);

} // namespace scm
