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

HANDLE RegisterEventSourceW(LPCWSTR serverName, LPCWSTR sourceName)
{
    if (Injected(Call::RegisterEventSource))
        return nullptr;
    return ::RegisterEventSourceW(serverName, sourceName);
}

BOOL ReportEventW(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD stringCount,
                  DWORD dataSize, LPCWSTR* strings, LPVOID data)
{
    if (Injected(Call::ReportEvent))
        return FALSE;
    return ::ReportEventW(eventLog, type, category, eventId, userSid, stringCount, dataSize, strings, data);
}

BOOL DeregisterEventSource(HANDLE eventLog)
{
    // Closing is never made to fail, as for the other handles.
    DWORD ignored = 0;
    detail::ShouldFail(Call::DeregisterEventSource, &ignored);
    return ::DeregisterEventSource(eventLog);
}

} // namespace platform
