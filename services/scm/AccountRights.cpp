#include "services/scm/AccountRights.h"

#include <vector>

#include <ntsecapi.h>

#include "platform/Lsa.h"
#include "services/scm/ConfigRules.h"

namespace
{
// No SID is longer.
const DWORD kMaxSidSize = SECURITY_MAX_SID_SIZE;
const DWORD kDomainBufferSize = 256;
} // namespace

DWORD GrantServiceLogonRight(const std::string& account)
{
    const std::string lookupName = AccountNameForLookup(account);
    std::vector<BYTE> sid(kMaxSidSize);
    DWORD sidSize = kMaxSidSize;
    char domain[kDomainBufferSize];
    DWORD domainSize = kDomainBufferSize;
    SID_NAME_USE use = SidTypeUnknown;
    if (!platform::LookupAccountNameA(nullptr, lookupName.c_str(), sid.data(), &sidSize, domain, &domainSize, &use))
        return ::GetLastError();

    LSA_OBJECT_ATTRIBUTES attributes{};
    platform::LsaHandle policy;
    const DWORD opened =
        platform::LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES | POLICY_CREATE_ACCOUNT, policy.put());
    if (opened != ERROR_SUCCESS)
        return opened;

    wchar_t right[] = L"SeServiceLogonRight";
    LSA_UNICODE_STRING rights;
    rights.Buffer = right;
    rights.Length = static_cast<USHORT>((sizeof(right) / sizeof(right[0]) - 1) * sizeof(wchar_t));
    rights.MaximumLength = static_cast<USHORT>(sizeof(right));
    return platform::LsaAddAccountRights(policy.get(), sid.data(), &rights, 1);
}
