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

// Everything about a kind of finding but how it is found. The advice names
// the row's {service}, {path}, {who} and {reason}.
struct FindingInfo {
    Finding finding;
    const char* code;
    Severity forSystem;        // when Local System (or the kernel) runs the program
    Severity forAdministrator; // when an account in Administrators does
    Severity forOthers;
    const char* advice;
};
const FindingInfo kFindings[] = {
    // High instead when a user can plant the program tried first.
    {Finding::UnquotedPath, "unquoted-path", Severity::Medium, Severity::Medium, Severity::Medium,
     "Fix puts the program's path of {service} in quotes"},
    {Finding::WritableExecutable, "writable-executable", Severity::High, Severity::Medium, Severity::Medium,
     "Remove write access for {who} from {path}"},
    // A user who may add a file beside a program that runs with every right
    // plants a library it loads.
    {Finding::WritableFolder, "writable-folder", Severity::High, Severity::High, Severity::Medium,
     "Remove write access for {who} from {path}"},
    {Finding::MissingExecutable, "missing-executable", Severity::Low, Severity::Low, Severity::Low,
     "Restore {path}, or remove the service {service}"},
    {Finding::InteractiveSystem, "interactive-system", Severity::Medium, Severity::Medium, Severity::Medium,
     "Clear the interactive bit of {service}, or run it under an account of its own"},
    {Finding::NotReadable, "not-readable", Severity::Low, Severity::Low, Severity::Low,
     "Audit {service} again as an administrator: {reason}"},
    {Finding::WritableServiceKey, "writable-service-key", Severity::High, Severity::High, Severity::High,
     "Remove write access for {who} from {path}"},
    {Finding::WeakServicePermissions, "weak-service-permissions", Severity::High, Severity::High, Severity::High,
     "Take the rights to change {service} or its permissions away from {who}"},
    // Installed before every host ran from there, perhaps from a folder its users write.
    {Finding::HostOutsideProgramFiles, "host-outside-program-files", Severity::High, Severity::High, Severity::High,
     "Fix points {service} at the korvaldc.exe in the Program Files folder, which only administrators may change"},
    {Finding::RunsAsLocalSystem, "runs-as-local-system", Severity::Low, Severity::Low, Severity::Low,
     "Run korvaldc harden {service} to move it to its own account, NT SERVICE\\{service}, with only the rights "
     "it needs"},
};

const FindingInfo* InfoOf(Finding finding)
{
    for (const FindingInfo& info : kFindings) {
        if (info.finding == finding)
            return &info;
    }
    return nullptr;
}

std::string FillIn(const char* pattern, const Row& row)
{
    const std::pair<const char*, const std::string*> fields[] = {
        {"{service}", &row.service}, {"{path}", &row.path}, {"{who}", &row.who}, {"{reason}", &row.reason}};
    std::string text;
    for (const char* p = pattern; *p;) {
        bool replaced = false;
        for (const auto& [name, value] : fields) {
            const size_t length = std::char_traits<char>::length(name);
            if (std::char_traits<char>::compare(p, name, length) == 0) {
                text += *value;
                p += length;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            text += *p++;
    }
    return text;
}
} // namespace

const char* FindingCode(Finding finding)
{
    const FindingInfo* info = InfoOf(finding);
    return info ? info->code : "?";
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

std::string DriverFileOf(const std::string& imagePath, const std::string& name, const std::string& systemRoot)
{
    return DriverFilePath(imagePath.empty() ? "System32\\drivers\\" + name + ".sys" : imagePath, systemRoot);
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
    if (!scm::HasWin32ServiceBit(serviceType))
        return true;
    const std::string name = LowerCopy(account);
    return name.empty() || name == "localsystem" || name == ".\\localsystem" || name == "nt authority\\system";
}

Access CheckNonAdminAccess(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK writeRights,
                           const IsAdministrator& isAdministrator, const GenericMapping& mapping)
{
    Access access;
    ParsedDescriptor parsed;
    if (!descriptor || !::IsValidSecurityDescriptor(descriptor) ||
        !ParseDescriptor(static_cast<const uint8_t*>(descriptor), ::GetSecurityDescriptorLength(descriptor), &parsed))
        return access;
    access.readable = true;
    const WriteAccess write = CheckWriteAccess(parsed, writeRights, mapping, isAdministrator);
    access.granted = write.granted;
    for (const std::string& sid : write.writers) {
        const char* name = WellKnownSidName(sid);
        access.who.push_back(name ? name : sid);
    }
    return access;
}

Severity SeverityOf(Finding finding, bool runsAsSystem, bool unquotedWritable, bool runsAsAdministrator)
{
    if (finding == Finding::UnquotedPath && unquotedWritable)
        return Severity::High;
    const FindingInfo* info = InfoOf(finding);
    if (!info)
        return Severity::Low;
    if (runsAsSystem)
        return info->forSystem;
    return runsAsAdministrator ? info->forAdministrator : info->forOthers;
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
    const FindingInfo* info = InfoOf(row.finding);
    return info ? FillIn(info->advice, row) : std::string();
}

bool IsFixable(const Row& row)
{
    return row.finding == Finding::UnquotedPath || row.finding == Finding::HostOutsideProgramFiles;
}

std::string FixQuestionText(const Row& row)
{
    if (row.finding == Finding::HostOutsideProgramFiles)
        return "Run the host of " + row.service + " from the Program Files folder?";
    return "Quote the path of " + row.service + "?";
}

std::string FixFailedText(const Row& row)
{
    if (row.finding == Finding::HostOutsideProgramFiles)
        return "The host of " + row.service + " could not be moved to the Program Files folder";
    return "The path of " + row.service + " could not be quoted";
}

std::string WritablePathWarning(const Row& row)
{
    return "Warning: " + row.service + ": " + FindingCode(row.finding) + ": " +
           (row.who.empty() ? std::string("users other than administrators") : row.who) + " may write " + row.path +
           ".";
}

void SortRows(std::vector<Row>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::make_tuple(a.severity, LowerCopy(a.service), a.finding, a.path) <
               std::make_tuple(b.severity, LowerCopy(b.service), b.finding, b.path);
    });
}

std::string InterpreterCommand(const std::string& application, const std::string& parameters)
{
    const std::string lower = LowerCopy(application);
    const size_t separator = lower.find_last_of("\\/");
    const std::string name = separator == std::string::npos ? lower : lower.substr(separator + 1);
    if (lower != "%comspec%" && name != "cmd.exe")
        return std::string();
    size_t position = 0;
    for (;;) {
        position = parameters.find_first_not_of(" \t", position);
        if (position == std::string::npos)
            return std::string();
        if (parameters[position] != '/')
            return parameters.substr(position);
        position = parameters.find_first_of(" \t", position);
        if (position == std::string::npos)
            return std::string();
    }
}

} // namespace audit
