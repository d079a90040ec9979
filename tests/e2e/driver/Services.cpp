#include "e2e/driver/Services.h"

namespace driver
{

std::string UniqueServiceName(const char* prefix)
{
    return std::string(prefix) + "_" + std::to_string(::GetCurrentProcessId()) + "_" +
           std::to_string(::GetTickCount() % 100000);
}

bool CreateDemandService(const std::string& name, const std::string& path)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return false;
    SC_HANDLE service = ::CreateServiceA(scm, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                         SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, path.c_str(), nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
    if (service)
        ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
    return service != nullptr;
}

void DeleteServiceIfThere(const std::string& name)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return;
    if (SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_ALL_ACCESS)) {
        ::DeleteService(service);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
}

bool ServiceKeyExists(const std::string& name)
{
    HKEY key = nullptr;
    const std::string path = "System\\CurrentControlSet\\Services\\" + name;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

} // namespace driver
