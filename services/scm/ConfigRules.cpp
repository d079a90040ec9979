#include "services/scm/ConfigRules.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/Decimal.h"
#include "services/scm/CommandLine.h"

namespace scm
{
const char kLocalSystemAccount[] = "LocalSystem";
const char kLocalServiceAccount[] = "NT AUTHORITY\\LocalService";
const char kNetworkServiceAccount[] = "NT AUTHORITY\\NetworkService";

namespace
{
struct StartRow {
    DWORD startType;
    bool delayed;
};
// By the list's index.
const StartRow kStartRows[] = {{SERVICE_BOOT_START, false}, {SERVICE_SYSTEM_START, false}, {SERVICE_AUTO_START, false},
                               {SERVICE_AUTO_START, true},  {SERVICE_DEMAND_START, false}, {SERVICE_DISABLED, false}};

const DWORD kServiceTypes[] = {SERVICE_WIN32_OWN_PROCESS, SERVICE_WIN32_SHARE_PROCESS, SERVICE_KERNEL_DRIVER,
                               SERVICE_FILE_SYSTEM_DRIVER};

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}
} // namespace

int StartTypeIndex(DWORD startType, bool delayed)
{
    if (startType != SERVICE_AUTO_START)
        delayed = false;
    for (size_t i = 0; i < sizeof(kStartRows) / sizeof(kStartRows[0]); ++i) {
        if (kStartRows[i].startType == startType && kStartRows[i].delayed == delayed)
            return static_cast<int>(i);
    }
    return -1;
}

bool StartTypeFromIndex(int index, DWORD* startType, bool* delayed)
{
    if (index < 0 || static_cast<size_t>(index) >= sizeof(kStartRows) / sizeof(kStartRows[0]))
        return false;
    *startType = kStartRows[index].startType;
    *delayed = kStartRows[index].delayed;
    return true;
}

int ServiceTypeIndex(DWORD serviceType)
{
    const DWORD base = serviceType & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS);
    for (size_t i = 0; i < sizeof(kServiceTypes) / sizeof(kServiceTypes[0]); ++i) {
        if (kServiceTypes[i] == base)
            return static_cast<int>(i);
    }
    return -1;
}

int ErrorControlIndex(DWORD errorControl)
{
    return errorControl <= SERVICE_ERROR_CRITICAL ? static_cast<int>(errorControl) : -1;
}

namespace
{
const char kVirtualAccountDomain[] = "NT SERVICE\\";

bool StartsWithNoCase(const std::string& text, const std::string& start)
{
    return text.size() >= start.size() && EqualNoCase(text.substr(0, start.size()), start);
}

// The account's name without "NT AUTHORITY\" or ".\" and without blanks.
std::string BuiltInSpelling(const std::string& account)
{
    std::string name = account;
    for (const char* domain : {"NT AUTHORITY\\", ".\\"})
        if (StartsWithNoCase(name, domain)) {
            name = name.substr(std::strlen(domain));
            break;
        }
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

bool IsVirtualAccount(const std::string& account)
{
    return StartsWithNoCase(account, kVirtualAccountDomain) && account.size() > std::strlen(kVirtualAccountDomain);
}

// Its name (after any domain) ends in "$": "DOMAIN\\gmsa$", "gmsa$".
bool IsManagedAccount(const std::string& account)
{
    const size_t slash = account.find_last_of('\\');
    const size_t name = slash == std::string::npos ? account.size() : account.size() - slash - 1;
    return name > 1 && account.back() == '$';
}
} // namespace

AccountKind AccountKindOf(const std::string& account)
{
    const std::string name = BuiltInSpelling(account);
    if (account.empty() || EqualNoCase(name, "LocalSystem") || EqualNoCase(name, "SYSTEM"))
        return AccountKind::LocalSystem;
    if (EqualNoCase(name, "LocalService"))
        return AccountKind::LocalService;
    if (EqualNoCase(name, "NetworkService"))
        return AccountKind::NetworkService;
    return AccountKind::Named;
}

std::string AccountNameForScm(AccountKind kind, const std::string& typed)
{
    switch (kind) {
    case AccountKind::LocalSystem: return kLocalSystemAccount;
    case AccountKind::LocalService: return kLocalServiceAccount;
    case AccountKind::NetworkService: return kNetworkServiceAccount;
    case AccountKind::Named: break;
    }
    // A built-in account typed as a named one ("This account: Local Service").
    if (!typed.empty() && AccountKindOf(typed) != AccountKind::Named)
        return AccountNameForScm(AccountKindOf(typed), typed);
    if (IsVirtualAccount(typed))
        return kVirtualAccountDomain + typed.substr(std::strlen(kVirtualAccountDomain));
    if (IsManagedAccount(typed) || typed.find('\\') != std::string::npos || typed.find('@') != std::string::npos)
        return typed;
    return ".\\" + typed;
}

bool AccountTakesPassword(const std::string& account)
{
    return AccountKindOf(account) == AccountKind::Named && !IsVirtualAccount(account) && !IsManagedAccount(account);
}

std::string AccountNameForLookup(const std::string& account)
{
    if (account.compare(0, 2, ".\\") == 0)
        return account.substr(2);
    return account;
}

bool ParseBoundedNumber(const std::string& text, DWORD max, DWORD* value)
{
    const std::string digits = Trim(text);
    // A box takes ten characters at most, leading zeros included.
    return digits.size() <= 10 && base::ParseDecimal(digits, max, value);
}

std::string JoinFailureCommand(const std::string& program, const std::string& parameters)
{
    return JoinCommandLine(program, parameters);
}

void SplitFailureCommand(const std::string& command, std::string* program, std::string* parameters)
{
    const CommandLine line = ParseCommandLine(command, kRecoveryCommandLine, nullptr);
    *program = line.executable;
    *parameters = line.rest;
}

std::vector<std::string> SplitMultiString(const char* list, size_t length)
{
    std::vector<std::string> entries;
    size_t i = 0;
    while (list && i < length && list[i] != '\0') {
        size_t end = i;
        while (end < length && list[end] != '\0')
            ++end;
        entries.emplace_back(list + i, end - i);
        i = end + 1;
    }
    return entries;
}

std::string JoinMultiString(const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& entry : entries) {
        if (entry.empty())
            continue;
        list += entry;
        list += '\0';
    }
    list += '\0';
    if (list.size() == 1)
        list += '\0';
    return list;
}

bool DependsOn(const std::vector<std::string>& dependOnService, const std::vector<std::string>& dependOnGroup,
               const std::string& name, const std::string& group)
{
    for (const std::string& entry : dependOnService) {
        if (!entry.empty() && entry[0] == SC_GROUP_IDENTIFIERA) {
            if (!group.empty() && EqualNoCase(entry.substr(1), group))
                return true;
        } else if (EqualNoCase(entry, name)) {
            return true;
        }
    }
    if (group.empty())
        return false;
    for (const std::string& entry : dependOnGroup) {
        if (EqualNoCase(entry, group))
            return true;
    }
    return false;
}

} // namespace scm
