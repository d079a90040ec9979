#include "support/TestService.h"

#include <fstream>

#include "support/Names.h"
#include "support/Scm.h"

namespace support
{

TestService::TestService(const std::string& binDir, const std::string& name, const std::string& options,
                         DWORD startType, const std::string& displayName)
    : m_name(name)
{
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    m_logPath = std::string(temp) + name + ".log";
    ::DeleteFileA(m_logPath.c_str());
    const std::string image = "\"" + WindowsPath(binDir + "/KvTestService.exe") + "\" --log \"" + m_logPath + "\"" +
                              (options.empty() ? "" : " " + options);
    m_installed = CreateService(name, SERVICE_WIN32_OWN_PROCESS, startType, image, nullptr,
                                displayName.empty() ? nullptr : displayName.c_str());
}

TestService::~TestService()
{
    if (m_installed)
        DeleteService(m_name);
    ::DeleteFileA(m_logPath.c_str());
}

std::vector<std::string> TestService::Log() const
{
    std::vector<std::string> lines;
    std::ifstream file(m_logPath, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<DWORD> TestService::Controls() const
{
    std::vector<DWORD> controls;
    for (const std::string& line : Log())
        if (line.rfind("control ", 0) == 0) {
            const DWORD code = std::stoul(line.substr(8));
            if (code != SERVICE_CONTROL_INTERROGATE)
                controls.push_back(code);
        }
    return controls;
}

DWORD TestService::State() const
{
    return ServiceState(m_name);
}

bool TestService::WaitForState(DWORD state, DWORD timeoutMs) const
{
    return support::WaitForState(m_name, state, timeoutMs);
}

bool TestService::StartRunning() const
{
    return StartService(m_name) && WaitForState(SERVICE_RUNNING);
}

bool TestService::Control(DWORD control) const
{
    return ControlService(m_name, control);
}

} // namespace support
