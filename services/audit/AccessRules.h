#pragma once
// Who besides the administrators may change an object, read from its security
// descriptor as the system hands it out (self-relative). Plain bytes and
// plain values only, so that the reading can be tried on any input.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace audit
{

// One entry of a DACL; the SID in its "S-1-5-32-545" form.
struct AceEntry {
    uint8_t type = 0;
    uint8_t flags = 0;
    uint32_t mask = 0;
    std::string sid;
};

struct ParsedDescriptor {
    std::string owner; // empty when the descriptor names none
    bool daclPresent = false;
    bool nullDacl = false;      // present but null: everyone may do anything
    std::vector<AceEntry> aces; // in their order; only the allowed and denied entries
};

// Takes a self-relative security descriptor apart; false when the bytes are
// not one (wrong revision, an offset or a length past the end, a broken SID).
bool ParseDescriptor(const uint8_t* data, size_t size, ParsedDescriptor* parsed);

// "S-1-5-32-545" for the SID at data; false when it does not fit in size.
bool SidToString(const uint8_t* data, size_t size, std::string* text);

// How the generic rights of a kind of object map to its own rights.
struct GenericMapping {
    uint32_t read, write, execute, all;
};
extern const GenericMapping kFileGenericMapping;
extern const GenericMapping kKeyGenericMapping;
extern const GenericMapping kServiceGenericMapping;

uint32_t MapGenericRights(uint32_t mask, const GenericMapping& mapping);

// Answers whether a SID stands for an administrator of the machine.
using IsAdministrator = std::function<bool(const std::string& sid)>;

// True for Local System, Administrators and TrustedInstaller.
bool IsWellKnownAdministrator(const std::string& sid);

struct WriteAccess {
    uint32_t granted = 0;             // what the non-administrators hold together
    std::vector<std::string> writers; // the SIDs holding one of the write rights, in DACL order
};

// What every SID that is not an administrator may do: the rights of each
// allowed entry for it (generic rights mapped), minus what a denied entry for
// it or for Everyone took away before; inherit-only entries do not apply to
// the object itself. No DACL grants everything to Everyone. An owner that is
// not an administrator may always change the DACL; an entry for OWNER RIGHTS
// stands for the owner (for whoever owns it when the owner is not given).
WriteAccess CheckWriteAccess(const ParsedDescriptor& descriptor, uint32_t writeRights, const GenericMapping& mapping,
                             const IsAdministrator& isAdministrator);

// "Everyone", "Users", "Authenticated Users"... for the well-known SIDs the
// audit names itself; null for any other.
const char* WellKnownSidName(const std::string& sid);

} // namespace audit
