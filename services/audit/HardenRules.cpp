#include "services/audit/HardenRules.h"

#include <algorithm>
#include <cstring>

#include <sddl.h>

#include "base/AsciiCase.h"
#include "base/UniqueHandle.h"
#include "services/audit/AuditRules.h"
#include "services/scm/ConfigRules.h"
#include "services/scm/ServiceType.h"

namespace audit
{
namespace
{

const uint8_t kInheritOnly = INHERIT_ONLY_ACE;
const uint8_t kPassedOn = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

bool Applies(const AceEntry& ace)
{
    return (ace.flags & kInheritOnly) == 0;
}

// The entries of an ACL as they are, each copied whole.
std::vector<const ACE_HEADER*> Entries(const ACL* acl)
{
    std::vector<const ACE_HEADER*> entries;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(const_cast<ACL*>(acl), i, &ace))
            return {};
        entries.push_back(static_cast<const ACE_HEADER*>(ace));
    }
    return entries;
}

// Builds an ACL of the entries, with `added` put in before entry `at` (none when null).
std::vector<uint8_t> Rebuild(const std::vector<const ACE_HEADER*>& entries, size_t at, const ACE_HEADER* added)
{
    DWORD size = sizeof(ACL);
    for (const ACE_HEADER* entry : entries)
        size += entry->AceSize;
    if (added)
        size += added->AceSize;
    size = (size + 3) & ~3u;
    std::vector<uint8_t> bytes(size);
    auto* acl = reinterpret_cast<ACL*>(bytes.data());
    if (!::InitializeAcl(acl, size, ACL_REVISION_DS))
        return {};
    for (size_t i = 0; i <= entries.size(); ++i) {
        if (i == at && added &&
            !::AddAce(acl, ACL_REVISION_DS, MAXDWORD, const_cast<ACE_HEADER*>(added), added->AceSize))
            return {};
        if (i < entries.size() &&
            !::AddAce(acl, ACL_REVISION_DS, MAXDWORD, const_cast<ACE_HEADER*>(entries[i]), entries[i]->AceSize))
            return {};
    }
    return bytes;
}

bool IsAllowedFor(const ACE_HEADER* entry, PSID sid, uint32_t mask, uint8_t flags)
{
    if (entry->AceType != ACCESS_ALLOWED_ACE_TYPE || (entry->AceFlags & INHERITED_ACE) || entry->AceFlags != flags)
        return false;
    const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(entry);
    return allowed->Mask == mask && ::EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid);
}
} // namespace

std::string VirtualAccountOf(const std::string& serviceName)
{
    return "NT SERVICE\\" + serviceName;
}

bool IsVirtualAccountOf(const std::string& account, const std::string& serviceName)
{
    return base::LowerAscii(account) == base::LowerAscii(VirtualAccountOf(serviceName));
}

bool IsUnderFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.size() <= folder.size())
        return false;
    std::string prefix = base::LowerAscii(folder);
    if (prefix.back() != '\\')
        prefix += '\\';
    return base::LowerAscii(path).compare(0, prefix.size(), prefix) == 0;
}

bool IsUncPath(const std::string& path)
{
    if (base::LowerAscii(path.substr(0, 8)) == "\\\\?\\unc\\")
        return true;
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\' && path[2] != '?' && path[2] != '.';
}

bool IsNetworkPath(const std::string& path)
{
    if (IsUncPath(path))
        return true;
    if (path.size() < 2 || path[1] != ':')
        return false;
    const std::string root = path.substr(0, 2) + "\\";
    return ::GetDriveTypeA(root.c_str()) == DRIVE_REMOTE;
}

bool FixHardens(const Row& row)
{
    return row.finding == Finding::RunsAsLocalSystem;
}

std::string HardenRefusal(const HardenFacts& facts)
{
    const std::string& name = facts.name;
    if (!scm::HasWin32ServiceBit(facts.serviceType))
        return name + " is a driver: harden moves only a service that runs in a process of its own.";
    if ((facts.serviceType & SERVICE_WIN32) != SERVICE_WIN32_OWN_PROCESS)
        return name + " shares its process with other services: harden moves only a service that runs in a "
                      "process of its own.";
    if (facts.serviceType & SERVICE_INTERACTIVE_PROCESS)
        return name + " is interactive, which only Local System may be: clear its interactive bit first.";
    if (scm::AccountKindOf(facts.account) != scm::AccountKind::LocalSystem && !IsVirtualAccountOf(facts.account, name))
        return name + " runs as " + facts.account +
               ", not Local System: harden moves only a service that runs as Local System.";
    if (facts.programOnNetwork)
        return "The program of " + name + " lies on a network path (" + facts.programFile +
               "), where its own account cannot be given rights.";
    if (facts.programUnderWindows)
        return "The program of " + name + " lies under the Windows folder (" + facts.programFile +
               "): Windows' own services are left as they are.";
    if (facts.hostOutsideProgramFiles)
        return "The host of " + name + " runs from outside the Program Files folder (" + facts.programFile +
               "): run it from there first (the audit window's Fix), then harden it.";
    return std::string();
}

uint32_t GrantMask(GrantRights rights, ObjectKind kind)
{
    if (kind == ObjectKind::Key)
        return KEY_READ;
    switch (rights) {
    case GrantRights::ReadExecute: return FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
    case GrantRights::Modify: return FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    case GrantRights::Read: return FILE_GENERIC_READ;
    }
    return 0;
}

uint8_t GrantFlags(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::File: return 0;
    case ObjectKind::Folder: return kPassedOn;
    case ObjectKind::Key: return CONTAINER_INHERIT_ACE;
    }
    return 0;
}

bool HoldsGrant(const ParsedDescriptor& descriptor, const std::string& sid, uint32_t mask, uint8_t flags,
                const GenericMapping& mapping)
{
    if (!descriptor.daclPresent || descriptor.nullDacl)
        return true;
    const uint32_t wanted = MapGenericRights(mask, mapping);
    for (const AceEntry& ace : descriptor.aces) {
        if (ace.type != ACCESS_ALLOWED_ACE_TYPE || !Applies(ace) || ace.sid != sid)
            continue;
        if ((MapGenericRights(ace.mask, mapping) & wanted) == wanted && (ace.flags & flags) == flags)
            return true;
    }
    return false;
}

uint32_t AllowedTo(const ParsedDescriptor& descriptor, const std::vector<std::string>& sids,
                   const GenericMapping& mapping)
{
    if (!descriptor.daclPresent || descriptor.nullDacl)
        return 0xFFFFFFFFu;
    uint32_t granted = 0, denied = 0;
    for (const AceEntry& ace : descriptor.aces) {
        if (!Applies(ace) || std::find(sids.begin(), sids.end(), ace.sid) == sids.end())
            continue;
        const uint32_t rights = MapGenericRights(ace.mask, mapping);
        if (ace.type == ACCESS_ALLOWED_ACE_TYPE)
            granted |= rights & ~denied;
        else if (ace.type == ACCESS_DENIED_ACE_TYPE)
            denied |= rights & ~granted;
    }
    return granted;
}

const std::vector<std::string>& ServiceTokenGroups()
{
    static const std::vector<std::string> groups = {"S-1-1-0", "S-1-5-11", "S-1-5-32-545", "S-1-5-6", "S-1-5-80-0"};
    return groups;
}

std::vector<uint8_t> AclWithGrant(const ACL* acl, const std::string& sid, uint32_t mask, uint8_t flags)
{
    PSID binary = nullptr;
    if (!acl || !::IsValidAcl(const_cast<ACL*>(acl)) || !::ConvertStringSidToSidA(sid.c_str(), &binary))
        return {};
    const base::LocalMemory owned(binary);
    const std::vector<const ACE_HEADER*> entries = Entries(acl);
    if (entries.size() != acl->AceCount)
        return {};
    // The new entry, built alone in an ACL of its own.
    const DWORD entrySize = static_cast<DWORD>(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(binary));
    std::vector<uint8_t> single((sizeof(ACL) + entrySize + 3) & ~3u);
    auto* alone = reinterpret_cast<ACL*>(single.data());
    void* added = nullptr;
    if (!::InitializeAcl(alone, static_cast<DWORD>(single.size()), ACL_REVISION_DS) ||
        !::AddAccessAllowedAceEx(alone, ACL_REVISION_DS, flags, mask, binary) || !::GetAce(alone, 0, &added))
        return {};
    size_t at = entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->AceFlags & INHERITED_ACE) {
            at = i;
            break;
        }
    return Rebuild(entries, at, static_cast<const ACE_HEADER*>(added));
}

std::vector<uint8_t> AclWithoutGrant(const ACL* acl, const std::string& sid, uint32_t mask, uint8_t flags,
                                     bool* removed)
{
    *removed = false;
    PSID binary = nullptr;
    if (!acl || !::IsValidAcl(const_cast<ACL*>(acl)) || !::ConvertStringSidToSidA(sid.c_str(), &binary))
        return {};
    const base::LocalMemory owned(binary);
    std::vector<const ACE_HEADER*> entries = Entries(acl);
    if (entries.size() != acl->AceCount)
        return {};
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (IsAllowedFor(*it, binary, mask, flags)) {
            entries.erase(it);
            *removed = true;
            break;
        }
    return Rebuild(entries, entries.size(), nullptr);
}

std::vector<std::string> HardenedPrivileges(const std::vector<std::string>& keep)
{
    std::vector<std::string> privileges = {"SeChangeNotifyPrivilege"};
    for (const std::string& name : keep)
        if (!name.empty() && std::none_of(privileges.begin(), privileges.end(), [&](const std::string& p) {
                return base::LowerAscii(p) == base::LowerAscii(name);
            }))
            privileges.push_back(name);
    return privileges;
}

bool SamePrivileges(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> left, right;
    for (const std::string& name : a)
        left.push_back(base::LowerAscii(name));
    for (const std::string& name : b)
        right.push_back(base::LowerAscii(name));
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    std::sort(right.begin(), right.end());
    right.erase(std::unique(right.begin(), right.end()), right.end());
    return left == right;
}

} // namespace audit
