#include "services/audit/HardenRecord.h"

#include "base/AsciiCase.h"

namespace audit
{
namespace
{

const struct {
    GrantRights rights;
    const char* word;
} kRightsWords[] = {
    {GrantRights::ReadExecute, "read-execute"},
    {GrantRights::Modify, "modify"},
    {GrantRights::Read, "read"},
};

const struct {
    ObjectKind kind;
    const char* word;
} kKindWords[] = {
    {ObjectKind::File, "file"},
    {ObjectKind::Folder, "folder"},
    {ObjectKind::Key, "key"},
};

} // namespace

const char* GrantRightsWord(GrantRights rights)
{
    for (const auto& row : kRightsWords)
        if (row.rights == rights)
            return row.word;
    return "?";
}

const char* ObjectKindWord(ObjectKind kind)
{
    for (const auto& row : kKindWords)
        if (row.kind == kind)
            return row.word;
    return "?";
}

bool operator==(const Grant& a, const Grant& b)
{
    return a.kind == b.kind && a.rights == b.rights && base::LowerAscii(a.path) == base::LowerAscii(b.path);
}

std::string GrantLine(const Grant& grant)
{
    return std::string(GrantRightsWord(grant.rights)) + "\t" + ObjectKindWord(grant.kind) + "\t" + grant.path;
}

bool ParseGrantLine(const std::string& line, Grant* grant)
{
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos || second + 1 >= line.size())
        return false;
    const std::string rights = line.substr(0, first);
    const std::string kind = line.substr(first + 1, second - first - 1);
    Grant parsed;
    parsed.path = line.substr(second + 1);
    bool rightsKnown = false, kindKnown = false;
    for (const auto& row : kRightsWords)
        if (rights == row.word) {
            parsed.rights = row.rights;
            rightsKnown = true;
        }
    for (const auto& row : kKindWords)
        if (kind == row.word) {
            parsed.kind = row.kind;
            kindKnown = true;
        }
    if (!rightsKnown || !kindKnown || parsed.path.find('\t') != std::string::npos)
        return false;
    *grant = parsed;
    return true;
}

} // namespace audit
