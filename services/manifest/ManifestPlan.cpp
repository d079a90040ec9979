#include "services/manifest/ManifestPlan.h"

#include <algorithm>

namespace manifest
{
namespace
{
bool SameValue(const HostedValue& a, const HostedValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case HostedValue::Kind::Remove: return true;
    case HostedValue::Kind::Text: return a.text == b.text;
    case HostedValue::Kind::Number: return a.number == b.number;
    case HostedValue::Kind::List: return a.list == b.list;
    case HostedValue::Kind::Subkey: break;
    }
    // Each subkey value the file names, as the key holds it; the others stay.
    for (const auto& wanted : a.subkey) {
        const auto held = std::find_if(b.subkey.begin(), b.subkey.end(), [&](const auto& value) {
            return lstrcmpiA(value.first.c_str(), wanted.first.c_str()) == 0;
        });
        const bool present = held != b.subkey.end() && held->second;
        if (wanted.second ? !present || *held->second != *wanted.second : present)
            return false;
    }
    return true;
}

const HostedValue* FindStored(const std::vector<HostedValue>& stored, const std::string& name)
{
    for (const HostedValue& value : stored)
        if (lstrcmpiA(value.name.c_str(), name.c_str()) == 0)
            return &value;
    return nullptr;
}
} // namespace

ServiceConfig DesiredConfig(const Entry& entry, const ServiceConfig& current, bool (*fileExists)(const char* path))
{
    return settings::DesiredConfig(entry, current, fileExists);
}

std::vector<std::string> ChangedFields(const ServiceConfig& current, const ServiceConfig& desired)
{
    return settings::ChangedFileKeys(current, desired);
}

std::vector<std::string> ChangedHostedValues(const std::vector<HostedValue>& wanted,
                                             const std::vector<HostedValue>& stored)
{
    std::vector<std::string> fields;
    for (const HostedValue& value : wanted) {
        const HostedValue* held = FindStored(stored, value.name);
        const bool same = held ? SameValue(value, *held) : value.kind == HostedValue::Kind::Remove;
        if (!same)
            fields.push_back("hosted." + value.name);
    }
    return fields;
}

Entry EntryOf(const std::string& name, const ServiceConfig& config, bool hosted,
              const std::vector<HostedValue>& hostedValues)
{
    Entry entry;
    entry.name = name;
    for (const settings::Row& row : settings::Rows())
        if (row.exported)
            row.exported(config, hosted, entry);
    if (hosted)
        entry.hosted = hostedValues;
    return entry;
}

} // namespace manifest
