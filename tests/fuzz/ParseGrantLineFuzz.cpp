// The undo record's lines of harden from arbitrary bytes (a registry value
// anyone with the rights may edit): a line read is written back the same,
// and a grant written is read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/audit/HardenRecord.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    audit::Grant grant;
    if (audit::ParseGrantLine(line, &grant)) {
        Check(!grant.path.empty());
        Check(audit::GrantLine(grant) == line);
        audit::Grant again;
        Check(audit::ParseGrantLine(audit::GrantLine(grant), &again) && again == grant);
    }
    return 0;
}
