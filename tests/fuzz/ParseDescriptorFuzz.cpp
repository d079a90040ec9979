// Security descriptors over arbitrary bytes: reading never goes past the
// input, every SID read has the system's text form, and the access check of
// whatever was read names only SIDs that the descriptor holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/audit/AccessRules.h"

namespace
{
bool IsSidText(const std::string& sid)
{
    return sid.rfind("S-1-", 0) == 0 && sid.size() > 4;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    audit::ParsedDescriptor parsed;
    if (!audit::ParseDescriptor(data, size, &parsed))
        return 0;
    if (!parsed.owner.empty() && !IsSidText(parsed.owner))
        std::abort();
    for (const audit::AceEntry& ace : parsed.aces) {
        if (!IsSidText(ace.sid) || ace.type > 1)
            std::abort();
    }
    const uint32_t rights = 0x000C0016;
    const audit::WriteAccess access = audit::CheckWriteAccess(
        parsed, rights, audit::kFileGenericMapping, [](const std::string& sid) { return sid == "S-1-5-32-544"; });
    if (access.writers.empty() != ((access.granted & rights) == 0))
        std::abort();
    for (const std::string& writer : access.writers) {
        bool named = writer == parsed.owner || writer == "S-1-1-0";
        for (const audit::AceEntry& ace : parsed.aces)
            named = named || ace.sid == writer;
        if (!named || writer == "S-1-5-32-544")
            std::abort();
    }
    return 0;
}
