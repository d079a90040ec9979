#pragma once
// Services made, watched and removed straight through advapi32, beside the
// program under test: never through its platform layer, so that these calls
// neither count handles nor meet injected faults.
#include <windows.h>

#include <string>
#include <vector>

namespace support
{

// Creates a service (error control "ignore"; the display name is the name
// unless given; dependencies as a double-null-terminated list); false when the
// service manager refuses.
bool CreateService(const std::string& name, DWORD type, DWORD start, const std::string& path,
                   const char* dependencies = nullptr, const char* displayName = nullptr);
// Stops the service (best effort, waiting a while for it to stop) and deletes
// it, if there is one of that name.
void DeleteService(const std::string& name);

// What the service manager reports; false when the service cannot be opened.
bool QueryStatus(const std::string& name, SERVICE_STATUS_PROCESS& status);
bool ServiceExists(const std::string& name);
// The service's current state, 0 when it cannot be read.
DWORD ServiceState(const std::string& name);
// Polls the service manager until the state is reached or the time is up.
bool WaitForState(const std::string& name, DWORD state, DWORD timeoutMs = 20000);

// Starts the service with the given arguments; false when the SCM refuses.
bool StartService(const std::string& name, const std::vector<std::string>& arguments = {});
// Sends a control code; false when the SCM refuses.
bool ControlService(const std::string& name, DWORD control);

// Deletes every service it was given when it goes.
class ServiceCleanup
{
  public:
    ServiceCleanup() = default;
    ~ServiceCleanup();
    ServiceCleanup(const ServiceCleanup&) = delete;
    ServiceCleanup& operator=(const ServiceCleanup&) = delete;
    std::string Add(const std::string& name);

  private:
    std::vector<std::string> m_names;
};

} // namespace support
