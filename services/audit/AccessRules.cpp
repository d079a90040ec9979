#include "services/audit/AccessRules.h"

#include <algorithm>

namespace audit
{
namespace
{

// The values of <windows.h>, which this file does without.
const uint32_t kGenericRead = 0x80000000;
const uint32_t kGenericWrite = 0x40000000;
const uint32_t kGenericExecute = 0x20000000;
const uint32_t kGenericAll = 0x10000000;
const uint32_t kMaximumAllowed = 0x02000000;
const uint32_t kReadControl = 0x00020000;
const uint32_t kWriteDac = 0x00040000;
const uint16_t kDaclPresent = 0x0004;
const uint16_t kSelfRelative = 0x8000;
const uint8_t kAllowedAce = 0;
const uint8_t kDeniedAce = 1;
const uint8_t kInheritOnly = 0x08;

const char kEveryone[] = "S-1-1-0";
const char kOwnerRights[] = "S-1-3-4";
const char kCreatorOwner[] = "S-1-3-0";
const char kCreatorGroup[] = "S-1-3-1";

uint16_t Word(const uint8_t* data)
{
    return static_cast<uint16_t>(data[0] | data[1] << 8);
}

uint32_t Dword(const uint8_t* data)
{
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]) << 16 |
           static_cast<uint32_t>(data[3]) << 24;
}

// The entries of the ACL at offset; false when it does not lie within size.
bool ParseAcl(const uint8_t* data, size_t size, size_t offset, std::vector<AceEntry>* aces)
{
    if (offset > size || size - offset < 8)
        return false;
    const uint8_t revision = data[offset];
    const size_t aclSize = Word(data + offset + 2);
    const unsigned count = Word(data + offset + 4);
    if ((revision != 2 && revision != 4) || aclSize < 8 || aclSize > size - offset)
        return false;
    const size_t end = offset + aclSize;
    size_t position = offset + 8;
    for (unsigned i = 0; i < count; ++i) {
        if (end - position < 4)
            return false;
        const uint8_t type = data[position];
        const size_t aceSize = Word(data + position + 2);
        if (aceSize < 4 || aceSize > end - position)
            return false;
        // Object and conditional entries belong to directory objects and
        // claims; files, keys and services carry plain ones.
        if (type == kAllowedAce || type == kDeniedAce) {
            if (aceSize < 8)
                return false;
            AceEntry ace;
            ace.type = type;
            ace.flags = data[position + 1];
            ace.mask = Dword(data + position + 4);
            if (!SidToString(data + position + 8, aceSize - 8, &ace.sid))
                return false;
            aces->push_back(std::move(ace));
        }
        position += aceSize;
    }
    return true;
}

struct NamedSid {
    const char* sid;
    const char* name;
};
const NamedSid kWellKnownNames[] = {
    {"S-1-1-0", "Everyone"},
    {"S-1-5-11", "Authenticated Users"},
    {"S-1-5-32-545", "Users"},
    {"S-1-5-4", "Interactive"},
    {"S-1-2-0", "LOCAL"},
    {"S-1-2-1", "CONSOLE LOGON"},
    {"S-1-3-4", "OWNER RIGHTS"},
    {"S-1-5-1", "DIALUP"},
    {"S-1-5-2", "NETWORK"},
    {"S-1-5-3", "BATCH"},
    {"S-1-5-6", "SERVICE"},
    {"S-1-5-7", "ANONYMOUS LOGON"},
    {"S-1-5-19", "LOCAL SERVICE"},
    {"S-1-5-20", "NETWORK SERVICE"},
    {"S-1-5-32-546", "Guests"},
    {"S-1-5-32-547", "Power Users"},
    {"S-1-5-32-555", "Remote Desktop Users"},
};

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

const GenericMapping kFileGenericMapping = {0x00120089, 0x00120116, 0x001200A0, 0x001F01FF};
const GenericMapping kKeyGenericMapping = {0x00020019, 0x00020006, 0x00020019, 0x000F003F};
const GenericMapping kServiceGenericMapping = {0x0002008D, 0x00020002, 0x00020170, 0x000F01FF};

bool SidToString(const uint8_t* data, size_t size, std::string* text)
{
    if (size < 8 || data[0] != 1)
        return false;
    const size_t count = data[1];
    if (count > 15 || size - 8 < count * 4)
        return false;
    uint64_t authority = 0;
    for (int i = 2; i < 8; ++i)
        authority = authority << 8 | data[i];
    std::string sid = "S-1-";
    if (authority >> 32) {
        static const char kDigits[] = "0123456789ABCDEF";
        sid += "0x";
        for (int shift = 44; shift >= 0; shift -= 4)
            sid += kDigits[(authority >> shift) & 0xF];
    } else {
        sid += std::to_string(authority);
    }
    for (size_t i = 0; i < count; ++i)
        sid += "-" + std::to_string(Dword(data + 8 + i * 4));
    *text = std::move(sid);
    return true;
}

bool ParseDescriptor(const uint8_t* data, size_t size, ParsedDescriptor* parsed)
{
    *parsed = ParsedDescriptor();
    if (!data || size < 20 || data[0] != 1)
        return false;
    const uint16_t control = Word(data + 2);
    if (!(control & kSelfRelative))
        return false;
    const size_t ownerOffset = Dword(data + 4);
    const size_t daclOffset = Dword(data + 16);
    if (ownerOffset != 0 &&
        (ownerOffset >= size || !SidToString(data + ownerOffset, size - ownerOffset, &parsed->owner)))
        return false;
    parsed->daclPresent = (control & kDaclPresent) != 0;
    if (!parsed->daclPresent)
        return true;
    if (daclOffset == 0) {
        parsed->nullDacl = true;
        return true;
    }
    return ParseAcl(data, size, daclOffset, &parsed->aces);
}

uint32_t MapGenericRights(uint32_t mask, const GenericMapping& mapping)
{
    uint32_t mapped = mask & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll | kMaximumAllowed);
    if (mask & kGenericRead)
        mapped |= mapping.read;
    if (mask & kGenericWrite)
        mapped |= mapping.write;
    if (mask & kGenericExecute)
        mapped |= mapping.execute;
    if (mask & kGenericAll)
        mapped |= mapping.all;
    return mapped;
}

bool IsWellKnownAdministrator(const std::string& sid)
{
    return sid == "S-1-5-18" || sid == "S-1-5-32-544" ||
           sid == "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"; // NT SERVICE\TrustedInstaller
}

WriteAccess CheckWriteAccess(const ParsedDescriptor& descriptor, uint32_t writeRights, const GenericMapping& mapping,
                             const IsAdministrator& isAdministrator)
{
    WriteAccess access;
    if (!descriptor.daclPresent || descriptor.nullDacl) {
        access.granted = mapping.all | MapGenericRights(kGenericAll, mapping);
        access.writers.push_back(kEveryone);
        return access;
    }

    const std::string& owner = descriptor.owner;
    const bool ownerIsAdministrator = !owner.empty() && isAdministrator(owner);
    // The entries that apply to the object itself.
    std::vector<const AceEntry*> applying;
    bool ownerRightsGiven = false;
    for (const AceEntry& ace : descriptor.aces) {
        // Creator entries are templates for new children; they match no one here.
        if ((ace.flags & kInheritOnly) || ace.sid == kCreatorOwner || ace.sid == kCreatorGroup)
            continue;
        applying.push_back(&ace);
        ownerRightsGiven = ownerRightsGiven || ace.sid == kOwnerRights;
    }

    // Everyone an allowed entry names, then the owner.
    std::vector<std::string> principals;
    for (const AceEntry* ace : applying) {
        std::string sid = ace->sid;
        if (sid == kOwnerRights && !owner.empty())
            sid = owner;
        if (ace->type == kAllowedAce && !Contains(principals, sid))
            principals.push_back(sid);
    }
    if (!owner.empty() && !Contains(principals, owner))
        principals.push_back(owner);

    for (const std::string& principal : principals) {
        if ((principal == owner && ownerIsAdministrator) || isAdministrator(principal))
            continue;
        const bool isOwner = principal == owner;
        uint32_t granted = 0;
        uint32_t denied = 0;
        for (const AceEntry* ace : applying) {
            const bool forPrincipal = ace->sid == principal || (isOwner && ace->sid == kOwnerRights);
            // Every token holds Everyone; whom another group holds is not known here.
            const bool binds = forPrincipal || (ace->type == kDeniedAce && ace->sid == kEveryone);
            if (!binds)
                continue;
            const uint32_t mask = MapGenericRights(ace->mask, mapping);
            if (ace->type == kDeniedAce)
                denied |= mask & ~granted;
            else
                granted |= mask & ~denied;
        }
        // An owner may read and change the DACL unless OWNER RIGHTS says otherwise.
        if (isOwner && !ownerRightsGiven)
            granted |= kReadControl | kWriteDac;
        access.granted |= granted;
        if (granted & writeRights)
            access.writers.push_back(principal);
    }
    return access;
}

const char* WellKnownSidName(const std::string& sid)
{
    for (const NamedSid& named : kWellKnownNames) {
        if (sid == named.sid)
            return named.name;
    }
    return nullptr;
}

} // namespace audit
