#pragma once
// The event log calls of the program, each as the advapi32 function of the
// same name (null or FALSE on failure, the reason in GetLastError).
#include <windows.h>

#include "base/UniqueHandle.h"

namespace platform
{

HANDLE RegisterEventSourceA(LPCSTR serverName, LPCSTR sourceName);
BOOL ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD stringCount,
                  DWORD dataSize, LPCSTR* strings, LPVOID data);
BOOL DeregisterEventSource(HANDLE eventLog);

using EventSource = base::UniqueHandle<base::HandleTraits<HANDLE, platform::DeregisterEventSource>>;

} // namespace platform
