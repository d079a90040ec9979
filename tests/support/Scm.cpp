#include "support/Scm.h"

#include <cstring>

namespace support
{
namespace
{
// A stop the service manager accepted ends well within this; a fixture that
// hangs is not the test's business beyond it.
const DWORD kStopWaitMs = 10000;

// The text in UTF-16, converted from the ANSI code page as the A calls do;
// embedded nulls are kept.
std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// Runs action on the opened service; false when the service cannot be opened.
template <class F> bool WithService(const std::string& name, DWORD access, F action)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return false;
    bool result = false;
    if (SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), access)) {
        result = action(service);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
    return result;
}
} // namespace

bool CreateService(const std::string& name, DWORD type, DWORD start, const std::string& path, const char* dependencies,
                   const char* displayName)
{
    // Through the UTF-16 call: Wine's CreateServiceA keeps only the first entry
    // of a dependency list.
    std::wstring wideDependencies;
    if (dependencies) {
        const char* end = dependencies;
        while (*end)
            end += strlen(end) + 1;
        wideDependencies = Wide(std::string(dependencies, end + 1));
    }
    SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return false;
    const std::wstring wideName = Wide(name);
    const std::wstring wideDisplay = displayName ? Wide(displayName) : wideName;
    SC_HANDLE service = ::CreateServiceW(scm, wideName.c_str(), wideDisplay.c_str(), SERVICE_ALL_ACCESS, type, start,
                                         SERVICE_ERROR_IGNORE, Wide(path).c_str(), nullptr, nullptr,
                                         dependencies ? wideDependencies.c_str() : nullptr, nullptr, nullptr);
    if (service)
        ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
    return service != nullptr;
}

void DeleteService(const std::string& name)
{
    // A service already stopping is waited for too, so that its process is
    // gone before the next test starts.
    if (ControlService(name, SERVICE_CONTROL_STOP) || ServiceState(name) == SERVICE_STOP_PENDING)
        WaitForState(name, SERVICE_STOPPED, kStopWaitMs);
    WithService(name, DELETE, [](SC_HANDLE service) { return ::DeleteService(service) != FALSE; });
}

bool QueryStatus(const std::string& name, SERVICE_STATUS_PROCESS& status)
{
    return WithService(name, SERVICE_QUERY_STATUS, [&status](SC_HANDLE service) {
        DWORD needed = 0;
        return ::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                      sizeof(status), &needed) != FALSE;
    });
}

bool ServiceExists(const std::string& name)
{
    return WithService(name, SERVICE_QUERY_STATUS, [](SC_HANDLE) { return true; });
}

DWORD ServiceState(const std::string& name)
{
    SERVICE_STATUS_PROCESS status = {};
    return QueryStatus(name, status) ? status.dwCurrentState : 0;
}

bool WaitForState(const std::string& name, DWORD state, DWORD timeoutMs)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (ServiceState(name) == state)
            return true;
        if (::GetTickCount64() > deadline)
            return false;
        ::Sleep(50);
    }
}

bool StartService(const std::string& name, const std::vector<std::string>& arguments)
{
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return WithService(name, SERVICE_START, [&pointers](SC_HANDLE service) {
        return ::StartServiceA(service, static_cast<DWORD>(pointers.size()),
                               pointers.empty() ? nullptr : pointers.data()) != FALSE;
    });
}

bool ControlService(const std::string& name, DWORD control)
{
    return WithService(name, SERVICE_ALL_ACCESS, [control](SC_HANDLE service) {
        SERVICE_STATUS status = {};
        return ::ControlService(service, control, &status) != FALSE;
    });
}

ServiceCleanup::~ServiceCleanup()
{
    for (const std::string& name : m_names)
        DeleteService(name);
}

std::string ServiceCleanup::Add(const std::string& name)
{
    m_names.push_back(name);
    return name;
}

} // namespace support
