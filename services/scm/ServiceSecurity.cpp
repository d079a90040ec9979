#include "services/scm/ServiceSecurity.h"

#include <sddl.h>

#include <vector>

#include "base/UniqueHandle.h"
#include "base/Utf8.h"
#include "platform/Scm.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/SecurityText.h"

namespace scm
{
namespace
{
const char kInvalid[] = "takes the D: part of an SDDL text: the system does not read this one.";

// The DACL of a descriptor in SDDL; empty when the system cannot write it out.
std::string DaclText(PSECURITY_DESCRIPTOR descriptor)
{
    LPWSTR text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                &text, nullptr))
        return std::string();
    const base::LocalMemory owned(text);
    return base::WideToUtf8(text);
}

// The descriptor of an SDDL text; null when the system does not read it.
base::LocalMemory DescriptorOf(const std::string& sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(base::Utf8ToWide(sddl).c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return base::LocalMemory();
    return base::LocalMemory(descriptor);
}
} // namespace

DWORD CanonicalDacl(const std::string& sddl, std::string* canonical, std::string* problem)
{
    *problem = DaclOnlyProblem(sddl);
    if (!problem->empty())
        return ERROR_INVALID_PARAMETER;
    const base::LocalMemory descriptor = DescriptorOf(sddl);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (descriptor && ::GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) && present)
        *canonical = DaclText(descriptor.get());
    if (!descriptor || !present || canonical->empty()) {
        *problem = kInvalid;
        return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

ConfigItem<std::string> ReadServiceSecurity(SC_HANDLE service)
{
    ConfigItem<std::string> item;
    std::vector<BYTE> descriptor;
    item.error = QueryObjectSecurity(
        service, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &descriptor);
    if (item.error != ERROR_SUCCESS)
        return item;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner) {
        item.state = ItemState::NotSupported;
        item.error = ERROR_NOT_SUPPORTED;
        return item;
    }
    item.value = DaclText(descriptor.data());
    if (item.value.empty()) {
        item.error = ERROR_INVALID_SECURITY_DESCR;
        return item;
    }
    item.state = ItemState::Read;
    return item;
}

ConfigItem<std::string> ReadServiceSecurity(SC_HANDLE scManager, const std::string& name, base::TextEncoding encoding)
{
    const platform::ScHandle service = OpenNamedService(scManager, name, kSecurityReadAccess, encoding);
    if (!service) {
        ConfigItem<std::string> item;
        item.error = ::GetLastError();
        return item;
    }
    return ReadServiceSecurity(service.get());
}

BOOL ChangeServiceSecurity(SC_HANDLE service, const std::string& sddl)
{
    const base::LocalMemory descriptor = DescriptorOf(sddl);
    if (!descriptor) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!platform::SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, descriptor.get()))
        return FALSE;
    std::vector<BYTE> written;
    const DWORD read = QueryObjectSecurity(service, DACL_SECURITY_INFORMATION, &written);
    if (read != ERROR_SUCCESS) {
        ::SetLastError(read);
        return FALSE;
    }
    if (DaclText(written.data()) != sddl) {
        ::SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return TRUE;
}

} // namespace scm
