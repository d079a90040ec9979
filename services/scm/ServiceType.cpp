#include "services/scm/ServiceType.h"

namespace scm
{
bool HasWin32ServiceBit(DWORD serviceType)
{
    return (serviceType & (SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS)) != 0;
}

bool IsOwnOrSharedProcess(DWORD serviceType)
{
    const DWORD baseType = serviceType & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS);
    return baseType == SERVICE_WIN32_OWN_PROCESS || baseType == SERVICE_WIN32_SHARE_PROCESS;
}

} // namespace scm
