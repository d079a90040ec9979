#include "services/manifest/ManifestPlan.h"

#include <algorithm>

#include "services/hosting/HostedSettings.h"

namespace manifest
{
namespace
{
bool IsString(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// What the machine holds under a name as a value, and as a subkey; null for none.
const HostedValue* AsValue(const HostedValue* held)
{
    if (!held || held->kind != HostedValue::Kind::Subkey)
        return held;
    return held->sameName.empty() ? nullptr : &held->sameName.front();
}

const HostedValue* AsSubkey(const HostedValue* held)
{
    return held && held->kind == HostedValue::Kind::Subkey ? held : nullptr;
}

const HostedValue* FindStored(const std::vector<HostedValue>& stored, const std::string& name)
{
    for (const HostedValue& value : stored)
        if (lstrcmpiA(value.name.c_str(), name.c_str()) == 0)
            return &value;
    return nullptr;
}

// The bytes of a value that is no string, as the registry holds them.
std::string BytesOf(const HostedValue& value)
{
    if (value.kind == HostedValue::Kind::Number)
        return std::string(reinterpret_cast<const char*>(&value.number), sizeof(value.number));
    return value.data;
}

bool SameAs(const HostedValue& wanted, const HostedValue* held);

bool SameSubkey(const HostedValue& wanted, const HostedValue* held)
{
    const HostedValue* subkey = AsSubkey(held);
    if (!subkey)
        return false;
    // Each value the file names, as the key holds it; the others stay.
    for (const HostedValue& value : wanted.subkey)
        if (!SameAs(value, FindStored(subkey->subkey, value.name)))
            return false;
    return wanted.sameName.empty() || SameAs(wanted.sameName.front(), held);
}

// Whether what the machine holds under the wanted value's name is as wanted.
bool SameAs(const HostedValue& wanted, const HostedValue* held)
{
    if (wanted.kind == HostedValue::Kind::Remove)
        return !held;
    if (wanted.kind == HostedValue::Kind::Subkey)
        return SameSubkey(wanted, held);
    const HostedValue* value = AsValue(held);
    if (!value)
        return false;
    switch (wanted.kind) {
    case HostedValue::Kind::Text: return value->kind == HostedValue::Kind::Text && value->text == wanted.text;
    case HostedValue::Kind::Number: return value->kind == HostedValue::Kind::Number && value->number == wanted.number;
    case HostedValue::Kind::List: return value->kind == HostedValue::Kind::List && value->list == wanted.list;
    case HostedValue::Kind::Typed:
        if (IsString(wanted.type))
            return value->kind == HostedValue::Kind::Text && value->type == wanted.type && value->text == wanted.text;
        return value->kind != HostedValue::Kind::Text && value->kind != HostedValue::Kind::List &&
               value->type == wanted.type && BytesOf(*value) == wanted.data;
    default: return false;
    }
}

// Values as the file writes them: a text whose type a plain text would not
// be written with keeps its type in the typed form.
std::vector<HostedValue> FileForms(std::vector<HostedValue> values, bool inSubkey)
{
    for (HostedValue& value : values) {
        if (value.kind == HostedValue::Kind::Text && value.type != PlainTextType(value.name, inSubkey, REG_NONE))
            value.kind = HostedValue::Kind::Typed;
        value.subkey = FileForms(value.subkey, true);
        value.sameName = FileForms(value.sameName, inSubkey);
    }
    return values;
}
} // namespace

scm::ServiceConfig DesiredConfig(const Entry& entry, const scm::ServiceConfig& current,
                                 bool (*fileExists)(const char* path))
{
    return settings::DesiredConfig(entry, current, fileExists);
}

std::vector<std::string> ChangedFields(const scm::ServiceConfig& current, const scm::ServiceConfig& desired)
{
    return settings::ChangedFileKeys(current, desired);
}

std::vector<std::string> ChangedHostedValues(const std::vector<HostedValue>& wanted,
                                             const std::vector<HostedValue>& stored)
{
    std::vector<std::string> fields;
    for (const HostedValue& value : wanted)
        if (!SameAs(value, FindStored(stored, value.name)))
            fields.push_back("hosted." + value.name);
    return fields;
}

DWORD PlainTextType(const std::string& name, bool inSubkey, DWORD held)
{
    if (IsString(held))
        return held;
    if (inSubkey)
        return REG_SZ;
    const hosted::Value* row = hosted::FindValue(name);
    return row && row->type == REG_SZ ? REG_SZ : REG_EXPAND_SZ;
}

Entry EntryOf(const std::string& name, const scm::ServiceConfig& config, bool byKorvaldsHost,
              const std::optional<std::vector<HostedValue>>& hostedValues)
{
    Entry entry;
    entry.name = name;
    for (const settings::Row& row : settings::Rows())
        if (row.exported)
            row.exported(config, byKorvaldsHost, entry);
    if (hostedValues)
        entry.hosted = FileForms(*hostedValues, false);
    return entry;
}

} // namespace manifest
