#include "services/ServiceList.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/Scm.h"

namespace
{
const char kServicesKey[] = "System\\CurrentControlSet\\Services";
const DWORD kNameBufferSize = 256;
// The largest configuration record the SCM hands out, strings included.
const DWORD kConfigBufferSize = 8 * 1024;
// More than any SCM's list of drivers takes.
const size_t kMaxEnumBufferSize = 16 * 1024 * 1024;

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
    platform::ScHandle scManager(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
    if (!scManager)
        return drivers;
    std::vector<BYTE> buffer(64 * 1024);
    DWORD resume = 0;
    for (;;) {
        DWORD needed = 0, returned = 0;
        const BOOL done = platform::EnumServicesStatusExA(
            scManager.get(), SC_ENUM_PROCESS_INFO, SERVICE_DRIVER, SERVICE_STATE_ALL, buffer.data(),
            static_cast<DWORD>(buffer.size()), &needed, &returned, &resume, nullptr);
        const DWORD error = done ? ERROR_SUCCESS : ::GetLastError();
        if (!done && error != ERROR_MORE_DATA)
            return std::set<std::string>();
        const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSA*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i) {
            const DWORD type = entries[i].ServiceStatusProcess.dwServiceType;
            if (type == SERVICE_KERNEL_DRIVER || type == SERVICE_FILE_SYSTEM_DRIVER)
                drivers.insert(Upper(entries[i].lpServiceName));
        }
        if (done)
            return drivers;
        if (returned == 0) {
            // Nothing fitted: grow to what the SCM asked for, once. An answer
            // that asks for no more than we have would only grow the buffer
            // round after round.
            if (needed <= buffer.size() || needed > kMaxEnumBufferSize)
                return std::set<std::string>();
            buffer.resize(needed);
        }
    }
}

// Whether the service of that name belongs in the list. A name that cannot be
// opened as a service, or whose configuration cannot be read, is left out:
// every caller goes on to open or depend on the names it is offered.
bool IsListed(SC_HANDLE scManager, const char* name, std::vector<BYTE>& buffer)
{
    platform::ScHandle service(platform::OpenServiceA(scManager, name, SERVICE_ALL_ACCESS));
    if (!service)
        return false;
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    DWORD needed = 0;
    if (!platform::QueryServiceConfigA(service.get(), config, static_cast<DWORD>(buffer.size()), &needed)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size())
            return false;
        buffer.resize(needed);
        config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
        if (!platform::QueryServiceConfigA(service.get(), config, needed, &needed))
            return false;
    }
    return config->dwStartType != SERVICE_DISABLED && config->dwServiceType != SERVICE_KERNEL_DRIVER &&
           config->dwServiceType != SERVICE_FILE_SYSTEM_DRIVER;
}
} // namespace

ServiceListing ListInstalledServices(const std::function<void(ServiceListEvent, DWORD error)>& onEvent)
{
    ServiceListing listing;
    platform::RegKey services;
    DWORD disposition = 0;
    char emptyClass[] = "";
    const LONG opened =
        platform::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, services.put(), &disposition);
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

    platform::ScHandle scManager(platform::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE));
    if (!scManager) {
        listing.error = ::GetLastError();
        onEvent(ServiceListEvent::ScmNotOpened, listing.error);
        return listing;
    }

    const std::set<std::string> drivers = KnownDrivers();
    std::vector<BYTE> configBuffer(kConfigBufferSize);
    for (DWORD index = 0; index < subKeys; ++index) {
        char name[kNameBufferSize];
        char keyClass[kNameBufferSize];
        DWORD nameSize = nameLength;
        DWORD classSize = classLength;
        FILETIME written;
        if (platform::RegEnumKeyExA(services.get(), index, name, &nameSize, nullptr, keyClass, &classSize, &written) !=
            ERROR_SUCCESS)
            continue;
        if (drivers.count(Upper(name)) == 0 && IsListed(scManager.get(), name, configBuffer))
            listing.names.push_back(name);
    }
    listing.complete = true;
    return listing;
}
