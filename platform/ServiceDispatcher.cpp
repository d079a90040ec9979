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

BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* serviceTable)
{
    if (Injected(Call::StartServiceCtrlDispatcher))
        return FALSE;
    return ::StartServiceCtrlDispatcherW(serviceTable);
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR serviceName, LPHANDLER_FUNCTION_EX handler, LPVOID context)
{
    if (Injected(Call::RegisterServiceCtrlHandlerEx))
        return nullptr;
    return ::RegisterServiceCtrlHandlerExW(serviceName, handler, context);
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE statusHandle, LPSERVICE_STATUS status)
{
    if (Injected(Call::SetServiceStatus))
        return FALSE;
    return ::SetServiceStatus(statusHandle, status);
}

} // namespace platform
