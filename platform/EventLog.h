#pragma once
// The event log calls of the program, each as the advapi32 function of the
// same name (null or FALSE on failure, the reason in GetLastError).
#include <windows.h>

#include "platform/UniqueHandle.h"

namespace platform
{

HANDLE RegisterEventSourceA(LPCSTR serverName, LPCSTR sourceName);
BOOL ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD stringCount,
                  DWORD dataSize, LPCSTR* strings, LPVOID data);
BOOL DeregisterEventSource(HANDLE eventLog);

struct EventSourceTraits {
    using type = HANDLE;
    static type invalid() noexcept { return nullptr; }
    static void close(type handle) noexcept { platform::DeregisterEventSource(handle); }
};
using EventSource = UniqueHandle<EventSourceTraits>;

} // namespace platform
