#include "platform/ObjectSecurity.h"

#include <cstring>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "platform/Faults.h"

namespace platform
{
namespace
{
DWORD Injected(Call call)
{
    DWORD error = 0;
    return detail::ShouldFail(call, &error) ? error : ERROR_SUCCESS;
}

#ifdef KORVALD_TEST_SEAMS
struct KeptSecurity {
    bool on = false;
    std::map<std::wstring, std::vector<BYTE>> dacls; // by type and path in upper case
};

KeptSecurity& Kept()
{
    static KeptSecurity kept;
    return kept;
}

std::wstring KeptKey(LPCWSTR name, SE_OBJECT_TYPE type)
{
    std::wstring key = std::to_wstring(static_cast<int>(type)) + L":" + (name ? name : L"");
    for (wchar_t& c : key)
        c = static_cast<wchar_t>(std::towupper(c));
    return key;
}

// A self-relative descriptor holding only the kept DACL, allocated as the
// system allocates its answer.
DWORD AnswerKept(const std::vector<BYTE>& acl, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor)
{
    SECURITY_DESCRIPTOR absolute;
    ::InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    ::SetSecurityDescriptorDacl(&absolute, TRUE, reinterpret_cast<PACL>(const_cast<BYTE*>(acl.data())), FALSE);
    DWORD size = 0;
    ::MakeSelfRelativeSD(&absolute, nullptr, &size);
    auto* relative = static_cast<PSECURITY_DESCRIPTOR>(::LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size));
    if (!relative)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!::MakeSelfRelativeSD(&absolute, relative, &size)) {
        const DWORD error = ::GetLastError();
        ::LocalFree(relative);
        return error;
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL inside = nullptr;
    ::GetSecurityDescriptorDacl(relative, &present, &inside, &defaulted);
    if (dacl)
        *dacl = inside;
    *descriptor = relative;
    detail::CountSecurityDescriptor(+1);
    return ERROR_SUCCESS;
}
#endif
} // namespace

#ifdef KORVALD_TEST_SEAMS
void SetKeepObjectSecurity(bool on)
{
    Kept().on = on;
    if (!on)
        Kept().dacls.clear();
}
#endif

DWORD GetNamedSecurityInfoW(LPCWSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
{
    if (const DWORD error = Injected(Call::GetNamedSecurityInfo))
        return error;
#ifdef KORVALD_TEST_SEAMS
    if (Kept().on && info == DACL_SECURITY_INFORMATION && descriptor) {
        const auto found = Kept().dacls.find(KeptKey(objectName, objectType));
        if (found != Kept().dacls.end())
            return AnswerKept(found->second, dacl, descriptor);
    }
#endif
    const DWORD result = ::GetNamedSecurityInfoW(objectName, objectType, info, owner, group, dacl, sacl, descriptor);
    if (result == ERROR_SUCCESS && descriptor && *descriptor)
        detail::CountSecurityDescriptor(+1);
    return result;
}

DWORD SetNamedSecurityInfoW(LPWSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID owner,
                            PSID group, PACL dacl, PACL sacl)
{
    if (const DWORD error = Injected(Call::SetNamedSecurityInfo))
        return error;
#ifdef KORVALD_TEST_SEAMS
    if (Kept().on && (info & DACL_SECURITY_INFORMATION) && dacl && !owner && !group && !sacl) {
        // The object must exist, as it must for the system.
        PSECURITY_DESCRIPTOR current = nullptr;
        const DWORD found = ::GetNamedSecurityInfoW(objectName, objectType, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                                    nullptr, nullptr, &current);
        if (found != ERROR_SUCCESS)
            return found;
        ::LocalFree(current);
        const BYTE* bytes = reinterpret_cast<const BYTE*>(dacl);
        Kept().dacls[KeptKey(objectName, objectType)].assign(bytes, bytes + dacl->AclSize);
        return ERROR_SUCCESS;
    }
#endif
    return ::SetNamedSecurityInfoW(objectName, objectType, info, owner, group, dacl, sacl);
}

} // namespace platform
