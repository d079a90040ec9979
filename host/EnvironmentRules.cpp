#include "host/EnvironmentRules.h"

#include <algorithm>
#include <cstring>

#include "base/Utf8.h"

namespace host
{
namespace
{
// An environment's entries in order.
using Entries = std::vector<std::string>;

// The name of an entry; entries such as "=C:=C:\dir" have none before their
// second "=" and are named by the whole text up to it.
std::string EntryName(const std::string& entry)
{
    const size_t equals = entry.find('=', 1);
    return equals == std::string::npos ? entry : entry.substr(0, equals);
}

Entries EntriesOf(const char* block)
{
    Entries entries;
    for (const char* entry = block; entry && *entry; entry += strlen(entry) + 1)
        entries.emplace_back(entry);
    return entries;
}

std::string BlockOf(const Entries& entries)
{
    std::string block;
    for (const std::string& entry : entries)
        block.append(entry).push_back('\0');
    if (block.empty())
        block.push_back('\0');
    block.push_back('\0');
    return block;
}

const std::string* Lookup(const Entries& entries, const std::string& name)
{
    for (const std::string& entry : entries)
        if (entry.find('=', 1) != std::string::npos && base::SameName(EntryName(entry), name))
            return &entry;
    return nullptr;
}

std::string Expanded(const Entries& entries, const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('%', at);
        if (open == std::string::npos)
            break;
        out.append(text, at, open - at);
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) {
            at = open;
            break;
        }
        const std::string* entry =
            close > open + 1 ? Lookup(entries, text.substr(open + 1, close - open - 1)) : nullptr;
        if (entry) {
            out += entry->substr(entry->find('=', 1) + 1);
            at = close + 1;
        } else {
            // Not a variable: the "%" stays, and the closing one may open the next.
            out.append(text, open, close - open);
            at = close;
        }
    }
    out.append(text, at, std::string::npos);
    return out;
}

// Sets one NAME=value entry: its value expanded against `lookup`, then put in
// place of the entry of that name in both, or added to both.
void SetEntry(const std::string& entry, Entries* lookup, Entries* target)
{
    const size_t equals = entry.find('=', 1);
    const std::string name = entry.substr(0, equals);
    const std::string value = name + "=" + Expanded(*lookup, entry.substr(equals + 1));
    for (Entries* entries : {lookup, target}) {
        if (!entries)
            continue;
        entries->erase(std::remove_if(entries->begin(), entries->end(),
                                      [&](const std::string& other) { return base::SameName(EntryName(other), name); }),
                       entries->end());
        entries->push_back(value);
    }
}
} // namespace

std::string ExpandIn(const char* block, const std::string& text)
{
    return Expanded(EntriesOf(block), text);
}

std::string BuildEnvironmentBlock(const char* current, const std::vector<std::string>& extra)
{
    Entries entries = EntriesOf(current);
    for (const std::string& entry : extra) {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos && equals > 0)
            SetEntry(entry, &entries, nullptr);
    }
    return BlockOf(entries);
}

std::string ProgramEnvironment(const char* current, const std::vector<std::string>& replacement,
                               const std::vector<std::string>& extra)
{
    if (replacement.empty())
        return BuildEnvironmentBlock(current, extra);
    // The replacement's entries alone make the block; the host's own
    // environment only lends its values to their expansion.
    Entries lookup = EntriesOf(current);
    Entries own;
    for (const std::string& entry : replacement) {
        if (entry.find('=', 1) != std::string::npos)
            SetEntry(entry, &lookup, &own);
        else if (!entry.empty())
            own.push_back(entry);
    }
    return BuildEnvironmentBlock(BlockOf(own).c_str(), extra);
}

} // namespace host
