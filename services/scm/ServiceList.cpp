#include "services/scm/ServiceList.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/Scm.h"
#include "services/scm/ScmQueries.h"

namespace scm
{
namespace
{
const DWORD kNameBufferSize = 256;
// Reading rights only, so that a standard user gets the whole list and a
// service that grants nobody more than queries is still listed.
const DWORD kListScmAccess = SC_MANAGER_CONNECT;
const DWORD kListServiceAccess = SERVICE_QUERY_CONFIG;
const DWORD kDriverListAccess = SC_MANAGER_ENUMERATE_SERVICE;
// Its counts (RegQueryInfoKey) and its subkeys' names.
const REGSAM kListKeyAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;

std::string Upper(const char* text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The kernel and file-system drivers the SCM knows, from one enumeration, so
// that the loop below need not open each of them to learn what it is. Service
// names compare without regard to case. Empty when the enumeration is refused:
// the loop then asks every service, as it would anyway.
std::set<std::string> KnownDrivers()
{
    std::set<std::string> drivers;
    const platform::ScHandle scManager = OpenServiceManager(kDriverListAccess);
    if (!scManager)
        return drivers;
    std::vector<ServiceEntry> entries;
    if (EnumerateServices(scManager.get(), SERVICE_DRIVER, &entries) != ERROR_SUCCESS)
        return drivers;
    for (const ServiceEntry& entry : entries) {
        const DWORD type = entry.status.dwServiceType;
        if (type == SERVICE_KERNEL_DRIVER || type == SERVICE_FILE_SYSTEM_DRIVER)
            drivers.insert(Upper(entry.name.c_str()));
    }
    return drivers;
}

// Whether the service of that name belongs in the list. A name that cannot be
// opened as a service, or whose configuration cannot be read, is left out:
// every caller goes on to open or depend on the names it is offered.
bool IsListed(SC_HANDLE scManager, const char* name, ScmRecord& record)
{
    const platform::ScHandle service = OpenNamedService(scManager, name, kListServiceAccess);
    if (!service || QueryConfig(service.get(), &record) != ERROR_SUCCESS)
        return false;
    const auto& config = record.As<QUERY_SERVICE_CONFIGA>();
    return config.dwStartType != SERVICE_DISABLED && config.dwServiceType != SERVICE_KERNEL_DRIVER &&
           config.dwServiceType != SERVICE_FILE_SYSTEM_DRIVER;
}
} // namespace

ServiceListing ListInstalledServices(const std::function<void(ServiceListEvent, DWORD error)>& onEvent)
{
    ServiceListing listing;
    platform::RegKey services;
    DWORD disposition = 0;
    char emptyClass[] = "";
    const LONG opened =
        platform::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServicesKeyPath, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                                  kListKeyAccess, nullptr, services.put(), &disposition);
    if (opened != ERROR_SUCCESS) {
        listing.error = static_cast<DWORD>(opened);
        onEvent(ServiceListEvent::KeyNotOpened, listing.error);
        return listing;
    }
    if (disposition == REG_CREATED_NEW_KEY)
        onEvent(ServiceListEvent::KeyCreated, ERROR_SUCCESS);

    DWORD subKeys = 0, maxSubKeyLength = 0, maxClassLength = 0, maxValueNameLength = 0;
    if (platform::RegQueryInfoKeyA(services.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLength,
                                   &maxClassLength, nullptr, &maxValueNameLength, nullptr, nullptr,
                                   nullptr) != ERROR_SUCCESS)
        subKeys = 0;
    const DWORD nameLength = std::min(maxSubKeyLength + 1, kNameBufferSize);
    const DWORD classLength = std::min(maxClassLength + 1, kNameBufferSize);

    const platform::ScHandle scManager = OpenServiceManager(kListScmAccess);
    if (!scManager) {
        listing.error = ::GetLastError();
        onEvent(ServiceListEvent::ScmNotOpened, listing.error);
        return listing;
    }

    const std::set<std::string> drivers = KnownDrivers();
    ScmRecord config;
    for (DWORD index = 0; index < subKeys; ++index) {
        char name[kNameBufferSize];
        char keyClass[kNameBufferSize];
        DWORD nameSize = nameLength;
        DWORD classSize = classLength;
        FILETIME written;
        if (platform::RegEnumKeyExA(services.get(), index, name, &nameSize, nullptr, keyClass, &classSize, &written) !=
            ERROR_SUCCESS)
            continue;
        if (drivers.count(Upper(name)) == 0 && IsListed(scManager.get(), name, config))
            listing.names.push_back(name);
    }
    listing.complete = true;
    return listing;
}

} // namespace scm
