#pragma once
// The extended items Wine's service manager cannot keep (the failure actions,
// the delayed start, the failure-actions flag, the SID type and the required
// privileges, the triggers: it answers ERROR_INVALID_LEVEL to reading them),
// kept and answered as Windows keeps and answers them.
// Pure; the test variant of the platform layer alone uses it (platform/Faults.h, SetKeepExtendedConfig), the program
// compiles none of it.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/ServiceTriggerInfo.h"

namespace platform
{
#ifdef KORVALD_TEST_SEAMS

// One service's items as Windows stores them (its texts as UTF-16, whichever
// call set them); a new service has these values.
struct KeptConfig {
    DWORD resetPeriod = 0;
    std::wstring rebootMessage; // empty: none
    std::wstring command;       // empty: none
    std::vector<SC_ACTION> actions;
    bool delayedAutoStart = false;
    bool failureActionsOnNonCrashFailures = false;
    DWORD sidType = SERVICE_SID_TYPE_NONE;
    std::wstring requiredPrivileges; // double-NUL list as stored; empty: none
    // The triggers, each with a copy of what its record points to.
    struct Trigger {
        SERVICE_TRIGGER record{}; // its pointers unused: the members below hold what they point to
        bool hasSubtype = false;
        GUID subtype{};
        std::vector<std::pair<DWORD, std::vector<BYTE>>> data; // each item's type and bytes
    };
    std::vector<Trigger> triggers;
};

// Whether `infoLevel` is one of the items kept here.
bool IsKeptLevel(DWORD infoLevel);

// The records of the narrow calls (ChangeServiceConfig2A, QueryServiceConfig2A)
// hold texts in the ANSI code page, those of the wide calls UTF-16.
enum class Chars { Ansi, Wide };

// ChangeServiceConfig2A's (or, with Chars::Wide, ChangeServiceConfig2W's)
// record of a kept level put into `kept` as Windows puts it: a null reboot
// message or command keeps the stored one and an empty one clears it; null
// actions keep the actions and the reset period, and no actions (a count of 0,
// the list not null) clear both.
void ChangeKeptConfig(DWORD infoLevel, const void* info, KeptConfig* kept, Chars chars = Chars::Ansi);

// QueryServiceConfig2A's (or QueryServiceConfig2W's) record of a kept level in
// Windows' layout: one block, the record first, then the actions and the texts
// it points to (the triggers: their records, their data items, their subtypes,
// then the items' bytes; one layout for both calls, as their record is one).
// Returns the size of the block; writes it into `buffer` only when `size` holds it.
DWORD LayOutKeptConfig(DWORD infoLevel, const KeptConfig& kept, BYTE* buffer, DWORD size, Chars chars = Chars::Ansi);

// A service's security descriptor, kept self-relative as Windows keeps it.
// A new service's: owner and group SY, and the DACL Windows gives a service it
// creates (full control for administrators, start and stop for SY, reading
// for interactive and service users).
extern const wchar_t kNewServiceSecurity[];
std::vector<BYTE> NewServiceSecurity();
// `kept` with the parts `info` names taken from `change` (a descriptor in
// either form), as SetServiceObjectSecurity puts them; empty when `change`
// lacks a part it names.
std::vector<BYTE> MergeSecurity(const std::vector<BYTE>& kept, SECURITY_INFORMATION info, const void* change);
// The parts `info` names of `kept`, self-relative, as QueryServiceObjectSecurity answers them.
std::vector<BYTE> SecurityParts(const std::vector<BYTE>& kept, SECURITY_INFORMATION info);

#endif
} // namespace platform
