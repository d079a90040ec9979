#pragma once
// The host's own events: one timestamped line each to the events file (KorvaldEventLog, when
// set), in UTF-8, and to the Application event log under the service's name.
#include <windows.h>

#include <mutex>
#include <string>

#include "platform/EventLog.h"

namespace host
{

// Event id of every line: the text says what happened. korvaldc.exe's message
// table (res/HostMessages.mc) gives it the message "%1", the line itself.
const DWORD kHostLineEventId = 1;

class HostEvents
{
  public:
    HostEvents() = default;
    HostEvents(const HostEvents&) = delete;
    HostEvents& operator=(const HostEvents&) = delete;

    // The event log source is the service name; the file may come later, once
    // the settings are read.
    void Open(const std::string& serviceName);
    void SetFile(const std::string& path);

    void Info(const std::string& text) { Write(EVENTLOG_INFORMATION_TYPE, text); }
    void Warning(const std::string& text) { Write(EVENTLOG_WARNING_TYPE, text); }
    void Error(const std::string& text) { Write(EVENTLOG_ERROR_TYPE, text); }
    // A line of the event type given (EVENTLOG_ERROR_TYPE...).
    void Write(WORD type, const std::string& text);

  private:
    std::mutex m_lock;
    platform::EventSource m_source;
    std::string m_file;
};

} // namespace host
