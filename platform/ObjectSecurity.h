#pragma once
// The DACL of a named object (a file, a folder, a registry key) read and
// written through the wide calls, so that a path outside the ANSI code page
// reaches the system whole. In the test build they are logged and made to fail
// as the narrow calls are (Call::GetNamedSecurityInfo, SetNamedSecurityInfo).
// Each returns the error code (ERROR_SUCCESS on success) as the advapi32
// function of the same name does; a descriptor handed out is freed with
// platform::FreeSecurityDescriptor (platform/Security.h).
#include <windows.h>

#include <aclapi.h>

namespace platform
{

DWORD GetNamedSecurityInfoW(LPCWSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
DWORD SetNamedSecurityInfoW(LPWSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID owner,
                            PSID group, PACL dacl, PACL sacl);

#ifdef KORVALD_TEST_SEAMS
// While on, a DACL set on a file, folder or key through this layer is kept by
// its type and path and read back from there, as Windows keeps it (Wine's file
// security follows the Unix mode whatever was set); an object never set
// answers the system's DACL. Off (the default) forgets everything kept.
void SetKeepObjectSecurity(bool on);
#endif

} // namespace platform
