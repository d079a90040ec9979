#include "support/RightsCheck.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace support
{
namespace
{
// What GENERIC_WRITE means to the SCM, as Windows maps it.
const DWORD kScmGenericWrite = STANDARD_RIGHTS_WRITE | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG;

struct Named {
    DWORD right;
    const char* name;
};
} // namespace

std::vector<HandleRightsLine> ParseHandleRights(const std::string& text)
{
    std::vector<HandleRightsLine> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        const size_t third = second == std::string::npos ? second : line.find('\t', second + 1);
        if (third == std::string::npos)
            continue;
        HandleRightsLine handle;
        handle.kind = line.substr(0, first);
        handle.asked =
            static_cast<DWORD>(std::strtoul(line.substr(first + 1, second - first - 1).c_str(), nullptr, 16));
        handle.used =
            static_cast<DWORD>(std::strtoul(line.substr(second + 1, third - second - 1).c_str(), nullptr, 16));
        handle.name = line.substr(third + 1);
        lines.push_back(handle);
    }
    return lines;
}

const std::vector<AllowedUnusedRight>& AllowedUnusedRights()
{
    static const std::vector<AllowedUnusedRight> table = {
        // The main window and the control window it opens: their SCM openings
        // and their service openings keep the masks these windows have always asked.
        {"main window install", "scm", kScmGenericWrite,
         "GENERIC_WRITE: the main window has always opened the SCM with it"},
        {"main window install", "service", SERVICE_ALL_ACCESS,
         "0x400F01FF (GENERIC_WRITE with SERVICE_ALL_ACCESS): the main window has always opened services with it"},
        {"main window uninstall", "scm", kScmGenericWrite,
         "GENERIC_WRITE: the main window has always opened the SCM with it"},
        {"main window uninstall", "service", SERVICE_ALL_ACCESS,
         "0x400F01FF (GENERIC_WRITE with SERVICE_ALL_ACCESS): the main window has always opened services with it"},
        {"main window control", "scm", kScmGenericWrite,
         "GENERIC_WRITE: the main window has always opened the SCM with it"},
        {"main window control", "service", SERVICE_ALL_ACCESS,
         "0x400F01FF (GENERIC_WRITE with SERVICE_ALL_ACCESS): the control window has always opened its service with "
         "it"},
        {"dependencies window", "key", KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | READ_CONTROL,
         "KEY_READ on ServiceGroupOrder: the dependencies window has always read it with it"},
        // Rights asked for a failure path alone.
        {"korvaldc install", "service", DELETE,
         "failure path: a write after the creation that fails takes the half-made service back"},
        {"korvaldc install", "service", SERVICE_QUERY_CONFIG,
         "failure path: a refused delayed start is read back to tell a system without it from a fault"},
        // apply makes a missing service through the same install.
        {"korvaldc apply", "service", DELETE,
         "failure path: a write after the creation that fails takes the half-made service back"},
        {"korvaldc apply", "service", SERVICE_QUERY_CONFIG,
         "failure path: a refused delayed start is read back to tell a system without it from a fault"},
    };
    return table;
}

std::vector<std::string> OverAskedRights(const std::string& command, const std::vector<HandleRightsLine>& handles)
{
    return OverAskedRights(std::vector<std::string>{command}, handles);
}

std::vector<std::string> OverAskedRights(const std::vector<std::string>& commands,
                                         const std::vector<HandleRightsLine>& handles)
{
    std::vector<std::string> faults;
    for (const HandleRightsLine& handle : handles) {
        DWORD unused = handle.asked & ~handle.used;
        for (const AllowedUnusedRight& allowed : AllowedUnusedRights())
            for (const std::string& command : commands)
                if (command == allowed.command && handle.kind == allowed.kind)
                    unused &= ~allowed.rights;
        if (unused)
            faults.push_back(commands.front() + ": the " + handle.kind + " handle " +
                             (handle.name.empty() ? std::string() : "of " + handle.name + " ") + "asked for " +
                             RightNames(handle.kind, unused) + ", which no call used (asked " +
                             RightNames(handle.kind, handle.asked) + ", used " + RightNames(handle.kind, handle.used) +
                             ")");
    }
    return faults;
}

std::string RightNames(const std::string& kind, DWORD mask)
{
    static const Named standard[] = {{DELETE, "DELETE"},
                                     {READ_CONTROL, "READ_CONTROL"},
                                     {WRITE_DAC, "WRITE_DAC"},
                                     {WRITE_OWNER, "WRITE_OWNER"},
                                     {SYNCHRONIZE, "SYNCHRONIZE"}};
    static const Named scm[] = {{SC_MANAGER_CONNECT, "SC_MANAGER_CONNECT"},
                                {SC_MANAGER_CREATE_SERVICE, "SC_MANAGER_CREATE_SERVICE"},
                                {SC_MANAGER_ENUMERATE_SERVICE, "SC_MANAGER_ENUMERATE_SERVICE"},
                                {SC_MANAGER_LOCK, "SC_MANAGER_LOCK"},
                                {SC_MANAGER_QUERY_LOCK_STATUS, "SC_MANAGER_QUERY_LOCK_STATUS"},
                                {SC_MANAGER_MODIFY_BOOT_CONFIG, "SC_MANAGER_MODIFY_BOOT_CONFIG"}};
    static const Named service[] = {{SERVICE_QUERY_CONFIG, "SERVICE_QUERY_CONFIG"},
                                    {SERVICE_CHANGE_CONFIG, "SERVICE_CHANGE_CONFIG"},
                                    {SERVICE_QUERY_STATUS, "SERVICE_QUERY_STATUS"},
                                    {SERVICE_ENUMERATE_DEPENDENTS, "SERVICE_ENUMERATE_DEPENDENTS"},
                                    {SERVICE_START, "SERVICE_START"},
                                    {SERVICE_STOP, "SERVICE_STOP"},
                                    {SERVICE_PAUSE_CONTINUE, "SERVICE_PAUSE_CONTINUE"},
                                    {SERVICE_INTERROGATE, "SERVICE_INTERROGATE"},
                                    {SERVICE_USER_DEFINED_CONTROL, "SERVICE_USER_DEFINED_CONTROL"}};
    static const Named key[] = {{KEY_QUERY_VALUE, "KEY_QUERY_VALUE"},
                                {KEY_SET_VALUE, "KEY_SET_VALUE"},
                                {KEY_CREATE_SUB_KEY, "KEY_CREATE_SUB_KEY"},
                                {KEY_ENUMERATE_SUB_KEYS, "KEY_ENUMERATE_SUB_KEYS"},
                                {KEY_NOTIFY, "KEY_NOTIFY"},
                                {KEY_CREATE_LINK, "KEY_CREATE_LINK"},
                                {KEY_WOW64_64KEY, "KEY_WOW64_64KEY"},
                                {KEY_WOW64_32KEY, "KEY_WOW64_32KEY"}};
    std::string names;
    const auto add = [&](const Named* table, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (mask & table[i].right) {
                names += (names.empty() ? "" : "|") + std::string(table[i].name);
                mask &= ~table[i].right;
            }
    };
    if (kind == "scm")
        add(scm, sizeof scm / sizeof *scm);
    else if (kind == "service")
        add(service, sizeof service / sizeof *service);
    else
        add(key, sizeof key / sizeof *key);
    add(standard, sizeof standard / sizeof *standard);
    if (mask) {
        char rest[16];
        std::snprintf(rest, sizeof rest, "0x%lX", static_cast<unsigned long>(mask));
        names += (names.empty() ? "" : "|") + std::string(rest);
    }
    return names.empty() ? "nothing" : names;
}

} // namespace support
