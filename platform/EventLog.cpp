#include "platform/EventLog.h"

#include "platform/Faults.h"

namespace platform
{
namespace
{
bool Injected(Call call)
{
    DWORD error = 0;
    if (!detail::ShouldFail(call, &error))
        return false;
    ::SetLastError(error);
    return true;
}
} // namespace

HANDLE RegisterEventSourceA(LPCSTR serverName, LPCSTR sourceName)
{
    if (Injected(Call::RegisterEventSource))
        return nullptr;
    return ::RegisterEventSourceA(serverName, sourceName);
}

BOOL ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD stringCount,
                  DWORD dataSize, LPCSTR* strings, LPVOID data)
{
    if (Injected(Call::ReportEvent))
        return FALSE;
    return ::ReportEventA(eventLog, type, category, eventId, userSid, stringCount, dataSize, strings, data);
}

BOOL DeregisterEventSource(HANDLE eventLog)
{
    // Closing is never made to fail, as for the other handles.
    DWORD ignored = 0;
    detail::ShouldFail(Call::DeregisterEventSource, &ignored);
    return ::DeregisterEventSource(eventLog);
}

} // namespace platform
