// The calls of a service program itself, apart from the other SCM calls so
// that a program that never runs as a service does not import them.
#include "platform/Faults.h"
#include "platform/Scm.h"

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

BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* serviceTable)
{
    if (Injected(Call::StartServiceCtrlDispatcher))
        return FALSE;
    return ::StartServiceCtrlDispatcherA(serviceTable);
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExA(LPCSTR serviceName, LPHANDLER_FUNCTION_EX handler, LPVOID context)
{
    if (Injected(Call::RegisterServiceCtrlHandlerEx))
        return nullptr;
    return ::RegisterServiceCtrlHandlerExA(serviceName, handler, context);
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE statusHandle, LPSERVICE_STATUS status)
{
    if (Injected(Call::SetServiceStatus))
        return FALSE;
    return ::SetServiceStatus(statusHandle, status);
}

} // namespace platform
