#include "services/audit/AuditRules.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "services/scm/ServiceType.h"

namespace audit
{
namespace
{

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string LowerCopy(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::string head = text.substr(0, std::char_traits<char>::length(prefix));
    return LowerCopy(head) == LowerCopy(prefix);
}

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

// The well-known groups every interactive user's token holds.
struct WellKnown {
    const char* name;
    BYTE authority;
    BYTE subCount;
    DWORD sub[2];
};
const WellKnown kNonAdmins[] = {
    {"Everyone", 1, 1, {0, 0}},
    {"Authenticated Users", 5, 1, {11, 0}},
    {"Users", 5, 2, {32, 545}},
    {"Interactive", 5, 1, {4, 0}},
};

// The name of the non-administrator group the SID stands for, or null.
const char* NonAdminName(PSID sid)
{
    if (!sid || !::IsValidSid(sid))
        return nullptr;
    const SID_IDENTIFIER_AUTHORITY* authority = ::GetSidIdentifierAuthority(sid);
    const BYTE count = *::GetSidSubAuthorityCount(sid);
    for (const WellKnown& group : kNonAdmins) {
        if (count != group.subCount || authority->Value[5] != group.authority || authority->Value[0] ||
            authority->Value[1] || authority->Value[2] || authority->Value[3] || authority->Value[4])
            continue;
        bool same = true;
        for (BYTE i = 0; i < count; ++i)
            same = same && *::GetSidSubAuthority(sid, i) == group.sub[i];
        if (same)
            return group.name;
    }
    return nullptr;
}

// Files and folders share one generic mapping.
ACCESS_MASK MapGeneric(ACCESS_MASK mask)
{
    ACCESS_MASK mapped = mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (mask & GENERIC_READ)
        mapped |= FILE_GENERIC_READ;
    if (mask & GENERIC_WRITE)
        mapped |= FILE_GENERIC_WRITE;
    if (mask & GENERIC_EXECUTE)
        mapped |= FILE_GENERIC_EXECUTE;
    if (mask & GENERIC_ALL)
        mapped |= FILE_ALL_ACCESS;
    return mapped;
}

void AddName(std::vector<std::string>& names, const char* name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}
} // namespace

const char* FindingCode(Finding finding)
{
    switch (finding) {
    case Finding::UnquotedPath: return "unquoted-path";
    case Finding::WritableExecutable: return "writable-executable";
    case Finding::WritableFolder: return "writable-folder";
    case Finding::MissingExecutable: return "missing-executable";
    case Finding::InteractiveSystem: return "interactive-system";
    case Finding::NotReadable: return "not-readable";
    }
    return "?";
}

const char* SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::High: return "high";
    case Severity::Medium: return "medium";
    case Severity::Low: return "low";
    }
    return "?";
}

std::string DriverFilePath(const std::string& imagePath, const std::string& systemRoot)
{
    if (imagePath.compare(0, 4, "\\??\\") == 0)
        return imagePath.substr(4);
    if (StartsWithNoCase(imagePath, "\\SystemRoot\\"))
        return systemRoot + imagePath.substr(11);
    const bool hasDrive = imagePath.size() >= 2 && imagePath[1] == ':';
    if (!imagePath.empty() && !hasDrive && imagePath[0] != '\\')
        return systemRoot + "\\" + imagePath;
    return imagePath;
}

std::string FolderOf(const std::string& path)
{
    const size_t separator = LastSeparator(path);
    if (separator == std::string::npos)
        return std::string();
    if (separator == 2 && path[1] == ':')
        return path.substr(0, 3);
    return path.substr(0, separator);
}

bool RunsAsSystem(DWORD serviceType, const std::string& account)
{
    if (!HasWin32ServiceBit(serviceType))
        return true;
    const std::string name = LowerCopy(account);
    return name.empty() || name == "localsystem" || name == ".\\localsystem" || name == "nt authority\\system";
}

Access CheckNonAdminAccess(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK writeRights)
{
    Access access;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!descriptor || !::IsValidSecurityDescriptor(descriptor) ||
        !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
        return access;
    access.readable = true;

    if (!present || !dacl) {
        access.granted = FILE_ALL_ACCESS;
        access.who.push_back("Everyone");
        return access;
    }

    ACCESS_MASK denied = 0;
    ACL_SIZE_INFORMATION size = {};
    if (!::GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation)) {
        access.readable = false;
        return access;
    }
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry))
            continue;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue; // meant for the children only
        // Allowed and denied entries share their layout.
        const ACCESS_ALLOWED_ACE* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        const char* name = nullptr;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE)
            name = NonAdminName(const_cast<DWORD*>(&ace->SidStart));
        if (!name)
            continue;
        const ACCESS_MASK mask = MapGeneric(ace->Mask);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            denied |= mask & ~access.granted;
        } else {
            const ACCESS_MASK added = mask & ~denied;
            access.granted |= added;
            if (added & writeRights)
                AddName(access.who, name);
        }
    }

    // The owner may always read and change the DACL.
    PSID owner = nullptr;
    if (::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted)) {
        if (const char* name = NonAdminName(owner)) {
            access.granted |= READ_CONTROL | WRITE_DAC;
            if (writeRights & WRITE_DAC)
                AddName(access.who, name);
        }
    }
    return access;
}

Severity SeverityOf(Finding finding, bool runsAsSystem, bool unquotedWritable)
{
    switch (finding) {
    case Finding::UnquotedPath: return unquotedWritable ? Severity::High : Severity::Medium;
    case Finding::WritableExecutable: return runsAsSystem ? Severity::High : Severity::Medium;
    case Finding::WritableFolder: return Severity::Medium;
    case Finding::MissingExecutable: return Severity::Low;
    case Finding::InteractiveSystem: return Severity::Medium;
    case Finding::NotReadable: return Severity::Low;
    }
    return Severity::Low;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            joined += i + 1 == names.size() ? " and " : ", ";
        joined += names[i];
    }
    return joined;
}

std::string FindingText(const Row& row)
{
    if (row.finding == Finding::NotReadable)
        return "not readable: " + row.reason;
    return FindingCode(row.finding);
}

std::string AdviceText(const Row& row)
{
    switch (row.finding) {
    case Finding::UnquotedPath: return "Fix puts the program's path of " + row.service + " in quotes";
    case Finding::WritableExecutable:
    case Finding::WritableFolder: return "Remove write access for " + row.who + " from " + row.path;
    case Finding::MissingExecutable: return "Restore " + row.path + ", or remove the service " + row.service;
    case Finding::InteractiveSystem:
        return "Clear the interactive bit of " + row.service + ", or run it under an account of its own";
    case Finding::NotReadable: return "Audit " + row.service + " again as an administrator: " + row.reason;
    }
    return std::string();
}

bool IsFixable(const Row& row)
{
    return row.finding == Finding::UnquotedPath;
}

void SortRows(std::vector<Row>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::make_tuple(a.severity, LowerCopy(a.service), a.finding, a.path) <
               std::make_tuple(b.severity, LowerCopy(b.service), b.finding, b.path);
    });
}

} // namespace audit
