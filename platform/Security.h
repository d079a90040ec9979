#pragma once
// The security-descriptor calls of the program. Each returns the error code
// (ERROR_SUCCESS on success) as the advapi32 function of the same name does.
#include <windows.h>

#include <aclapi.h>

#include "base/UniqueHandle.h"

namespace platform
{

DWORD GetNamedSecurityInfoA(LPCSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
DWORD SetNamedSecurityInfoA(LPSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID owner,
                            PSID group, PACL dacl, PACL sacl);
// Frees a descriptor the system allocated for us.
void FreeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor);

// Owns the descriptor GetNamedSecurityInfoA hands out.
using SecurityDescriptor =
    base::UniqueHandle<base::HandleTraits<PSECURITY_DESCRIPTOR, platform::FreeSecurityDescriptor>>;

} // namespace platform
