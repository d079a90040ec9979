#pragma once
// A service's trigger as the SCM keeps it (SERVICE_TRIGGER), in plain values:
// what starts or stops the service, and the data items that narrow it, each
// as its bytes lie in the record, so that whatever Windows holds reads back
// and is written again unchanged.
#include <windows.h>

#include <vector>

namespace scm
{
struct TriggerData {
    DWORD type = 0; // SERVICE_TRIGGER_DATA_TYPE_...
    std::vector<BYTE> bytes;
    friend bool operator==(const TriggerData& a, const TriggerData& b)
    {
        return a.type == b.type && a.bytes == b.bytes;
    }
};

struct ServiceTrigger {
    DWORD type = 0;   // SERVICE_TRIGGER_TYPE_...
    DWORD action = 0; // SERVICE_TRIGGER_ACTION_SERVICE_START or _STOP
    // The subtype's GUID, its 16 bytes as a GUID lies in memory; empty: none.
    std::vector<BYTE> subtype;
    std::vector<TriggerData> data;
    friend bool operator==(const ServiceTrigger& a, const ServiceTrigger& b)
    {
        return a.type == b.type && a.action == b.action && a.subtype == b.subtype && a.data == b.data;
    }
};

} // namespace scm
