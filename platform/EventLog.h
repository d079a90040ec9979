#pragma once
// The event log calls of the program, each as the advapi32 function of the
// same name (null or FALSE on failure, the reason in GetLastError).
#include <windows.h>

#include "base/UniqueHandle.h"

namespace platform
{

// Wide: the source is the service's name and the texts name its files, either
// of which may hold characters the ANSI code page lacks.
HANDLE RegisterEventSourceW(LPCWSTR serverName, LPCWSTR sourceName);
BOOL ReportEventW(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD stringCount,
                  DWORD dataSize, LPCWSTR* strings, LPVOID data);
BOOL DeregisterEventSource(HANDLE eventLog);

using EventSource = base::UniqueHandle<base::HandleTraits<HANDLE, platform::DeregisterEventSource>>;

} // namespace platform
