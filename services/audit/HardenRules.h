#pragma once
// The rules of hardening a service that runs as Local System: which services
// may be moved to their own virtual account (NT SERVICE\<name>), what file and
// key rights that account is given, and the undo record's lines. Plain values
// in and out (the ACL editing uses advapi32's memory calls only), so that the
// audit, which shows the row, and the command, which carries it out, agree.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "services/audit/AccessRules.h"
#include "services/audit/AuditRules.h"
#include "services/audit/HardenRecord.h"

namespace audit
{

// "NT SERVICE\<name>": the service's own virtual account.
std::string VirtualAccountOf(const std::string& serviceName);
// Whether the account, as the SCM holds it, is that one (case does not matter).
bool IsVirtualAccountOf(const std::string& account, const std::string& serviceName);

// What is known of a service when deciding whether harden may move it.
struct HardenFacts {
    std::string name;
    DWORD serviceType = 0;
    std::string account;     // as configured
    std::string programFile; // the file its command line runs, environment strings expanded
    bool programOnNetwork = false;
    bool programUnderWindows = false;
    bool hostOutsideProgramFiles = false; // a hosted service whose korvaldc.exe is not the Program Files copy
};

// Why harden leaves the service as it is, on one line; empty when it may move
// it: an own-process Win32 service, not interactive, that runs as Local System
// (or already as its own virtual account), whose program lies neither on a
// network path nor under the Windows folder, and, when hosted, that runs the
// host in the Program Files folder (the one copy harden gives its account).
std::string HardenRefusal(const HardenFacts& facts);

// IsUncPath, or a drive letter the system maps to a share (asks the system).
bool IsNetworkPath(const std::string& path);

// The row the audit window's Fix carries out by hardening the service (never
// korvaldc audit --fix: changing an account is not a path's fix).
bool FixHardens(const Row& row);

// Whether the path lies under the folder (case does not matter; "C:\Windows"
// is not under "C:\Win").
bool IsUnderFolder(const std::string& path, const std::string& folder);
// A path that names a network share ("\\server\share\...", "\\?\UNC\...").
bool IsUncPath(const std::string& path);

// The access mask of the rights on that kind of object.
uint32_t GrantMask(GrantRights rights, ObjectKind kind);
// The inheritance of the entry: a folder's goes to what it holds, a key's to its subkeys.
uint8_t GrantFlags(ObjectKind kind);

// Whether an allowed entry for the SID that applies to the object itself
// (its own or inherited) gives at least `mask` (generic rights mapped) and
// passes at least `flags` on. A missing or null DACL gives everything.
bool HoldsGrant(const ParsedDescriptor& descriptor, const std::string& sid, uint32_t mask, uint8_t flags,
                const GenericMapping& mapping);

// What the SIDs together are allowed on the object, a denied entry for one of
// them taking away what no earlier entry gave; a missing or null DACL gives everything.
uint32_t AllowedTo(const ParsedDescriptor& descriptor, const std::vector<std::string>& sids,
                   const GenericMapping& mapping);

// The groups every service's token holds besides its own SID: Everyone,
// Authenticated Users, Users, SERVICE and ALL SERVICES.
const std::vector<std::string>& ServiceTokenGroups();

// The ACL with an allowed entry for the SID (its own, not inherited) added
// after the object's own entries and before the inherited ones, as Windows
// orders them; empty when `acl` is not a valid ACL.
std::vector<uint8_t> AclWithGrant(const ACL* acl, const std::string& sid, uint32_t mask, uint8_t flags);
// The ACL without the first entry of the object's own that allows exactly
// `mask` with exactly `flags` to the SID; *removed tells whether there was one.
std::vector<uint8_t> AclWithoutGrant(const ACL* acl, const std::string& sid, uint32_t mask, uint8_t flags,
                                     bool* removed);

// The privileges harden leaves a service: SeChangeNotifyPrivilege, then each
// kept one not named yet, in their order.
std::vector<std::string> HardenedPrivileges(const std::vector<std::string>& keep);
// Whether two lists name the same privileges (order and case do not matter).
bool SamePrivileges(const std::vector<std::string>& a, const std::vector<std::string>& b);

} // namespace audit
