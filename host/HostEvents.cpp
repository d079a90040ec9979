#include "host/HostEvents.h"

#include "base/UniqueHandle.h"
#include "base/Utf8.h"
#include "host/HostRules.h"
#include "host/OutputLog.h"

namespace host
{
void HostEvents::Open(const std::string& serviceName)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_source.reset(platform::RegisterEventSourceW(nullptr, base::Utf8ToWide(serviceName).c_str()));
}

void HostEvents::SetFile(const std::string& path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_file = path;
}

void HostEvents::Write(WORD type, const std::string& text)
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    const std::string line = EventLine(now, text) + "\r\n";
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_file.empty()) {
        // Opened per line, so the file can be read, moved or deleted at any time;
        // its folders are made as the output files' are, even when one is removed later.
        const std::wstring name = base::Utf8ToWide(m_file);
        const auto open = [&] {
            return base::FileHandle(::CreateFileW(name.c_str(), FILE_APPEND_DATA,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        };
        base::FileHandle file = open();
        if (!file && ::GetLastError() == ERROR_PATH_NOT_FOUND && MakeFolders(m_file))
            file = open();
        if (file) {
            DWORD written = 0;
            ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        }
    }
    if (m_source) {
        const std::wstring wide = base::Utf8ToWide(text);
        LPCWSTR strings[] = {wide.c_str()};
        platform::ReportEventW(m_source.get(), type, 0, kHostLineEventId, nullptr, 1, 0, strings, nullptr);
    }
}

} // namespace host
