#pragma once
// The tests' side of KvTestService: installs it under a fresh name with the
// behaviour asked for, reads back what it logged, waits for its states and
// removes it again. Talks to advapi32 directly, never through the layer under
// test, so that it neither counts handles nor meets injected faults.
#include <windows.h>

#include <string>
#include <vector>

namespace support
{

class TestService
{
  public:
    // binDir: where KvTestService.exe is; options: extra image-path arguments
    // such as "--accept stop" or "--start-delay 3000".
    TestService(const std::string& binDir, const std::string& name, const std::string& options = "",
                DWORD startType = SERVICE_DEMAND_START, const std::string& displayName = "");
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    bool installed() const { return m_installed; }
    const std::string& name() const { return m_name; }
    const std::string& logPath() const { return m_logPath; }

    // Every line the service has logged so far.
    std::vector<std::string> Log() const;
    // The controls the service was handed, in order (status polls left out).
    std::vector<DWORD> Controls() const;

    DWORD State() const;
    // Polls the service manager until the state is reached or the time is up.
    bool WaitForState(DWORD state, DWORD timeoutMs = 20000) const;
    // Starts it with no arguments and waits until it runs.
    bool StartRunning() const;
    bool Control(DWORD control) const;

  private:
    std::string m_name;
    std::string m_logPath;
    bool m_installed = false;
};

} // namespace support
