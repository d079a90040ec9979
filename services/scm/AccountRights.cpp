#include "services/scm/AccountRights.h"

#include <vector>

#include <ntsecapi.h>

#include "base/Utf8.h"
#include "platform/Lsa.h"
#include "services/scm/ConfigRules.h"

namespace scm
{
namespace
{
// No SID is longer.
const DWORD kMaxSidSize = SECURITY_MAX_SID_SIZE;
const DWORD kDomainBufferSize = 256;
} // namespace

namespace
{
// The account's SID into `sid`, looked up through the call of the name's encoding.
BOOL LookupSid(const std::string& name, std::vector<BYTE>& sid, base::TextEncoding encoding)
{
    DWORD sidSize = static_cast<DWORD>(sid.size());
    DWORD domainSize = kDomainBufferSize;
    SID_NAME_USE use = SidTypeUnknown;
    if (encoding == base::TextEncoding::Utf8) {
        wchar_t domain[kDomainBufferSize];
        return platform::LookupAccountNameW(nullptr, base::Utf8ToWide(name).c_str(), sid.data(), &sidSize, domain,
                                            &domainSize, &use);
    }
    char domain[kDomainBufferSize];
    return platform::LookupAccountNameA(nullptr, name.c_str(), sid.data(), &sidSize, domain, &domainSize, &use);
}
} // namespace

namespace
{
// The account's SID, and the authority opened to grant it a right.
DWORD OpenForGrant(const std::string& account, base::TextEncoding encoding, std::vector<BYTE>& sid,
                   platform::LsaHandle& policy)
{
    if (!LookupSid(AccountNameForLookup(account), sid, encoding))
        return ::GetLastError();
    LSA_OBJECT_ATTRIBUTES attributes{};
    return platform::LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES | POLICY_CREATE_ACCOUNT, policy.put());
}
} // namespace

DWORD CheckServiceLogonRightGrant(const std::string& account, base::TextEncoding encoding)
{
    std::vector<BYTE> sid(kMaxSidSize);
    platform::LsaHandle policy;
    return OpenForGrant(account, encoding, sid, policy);
}

DWORD GrantServiceLogonRight(const std::string& account, base::TextEncoding encoding)
{
    std::vector<BYTE> sid(kMaxSidSize);
    platform::LsaHandle policy;
    const DWORD opened = OpenForGrant(account, encoding, sid, policy);
    if (opened != ERROR_SUCCESS)
        return opened;

    wchar_t right[] = L"SeServiceLogonRight";
    LSA_UNICODE_STRING rights;
    rights.Buffer = right;
    rights.Length = static_cast<USHORT>((sizeof(right) / sizeof(right[0]) - 1) * sizeof(wchar_t));
    rights.MaximumLength = static_cast<USHORT>(sizeof(right));
    return platform::LsaAddAccountRights(policy.get(), sid.data(), &rights, 1);
}

} // namespace scm
