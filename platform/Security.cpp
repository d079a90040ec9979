#include "platform/Security.h"

#include "platform/Faults.h"

namespace platform
{
namespace
{
// The error a test asked this call to fail with, or ERROR_SUCCESS.
DWORD Injected(Call call)
{
    DWORD error = 0;
    return detail::ShouldFail(call, &error) ? error : ERROR_SUCCESS;
}
} // namespace

DWORD GetNamedSecurityInfoA(LPCSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
{
    if (const DWORD error = Injected(Call::GetNamedSecurityInfo))
        return error;
    const DWORD result = ::GetNamedSecurityInfoA(objectName, objectType, info, owner, group, dacl, sacl, descriptor);
    if (result == ERROR_SUCCESS && descriptor && *descriptor)
        detail::CountSecurityDescriptor(+1);
    return result;
}

DWORD SetNamedSecurityInfoA(LPSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID owner,
                            PSID group, PACL dacl, PACL sacl)
{
    if (const DWORD error = Injected(Call::SetNamedSecurityInfo))
        return error;
    return ::SetNamedSecurityInfoA(objectName, objectType, info, owner, group, dacl, sacl);
}

void FreeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor)
{
    if (descriptor && !::LocalFree(descriptor))
        detail::CountSecurityDescriptor(-1);
}

} // namespace platform
