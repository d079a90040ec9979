#include "platform/KeptConfig.h"

// The test variant of the platform layer only; the program compiles none of it.
#ifdef KORVALD_TEST_SEAMS

#include <cstring>

#include <sddl.h>

namespace platform
{
namespace
{
// The ANSI code page's form of a UTF-16 text, as the narrow calls give it.
std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size =
        ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &narrow[0], size, nullptr, nullptr);
    return narrow;
}

// UTF-16 of a text of the ANSI code page, as the narrow calls take it.
std::wstring Widen(const char* text)
{
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 1), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
    wide.resize(wide.size() - 1);
    return wide;
}

// A text's room in the block: none for an empty one, which reads back as null.
template <typename Char> DWORD TextSize(const std::basic_string<Char>& text)
{
    return text.empty() ? 0 : static_cast<DWORD>((text.size() + 1) * sizeof(Char));
}

// Copies a non-empty text to `at` and returns where it went; null for an empty one.
template <typename Char> Char* PutText(const std::basic_string<Char>& text, BYTE*& at)
{
    if (text.empty())
        return nullptr;
    memcpy(at, text.c_str(), (text.size() + 1) * sizeof(Char));
    Char* placed = reinterpret_cast<Char*>(at);
    at += (text.size() + 1) * sizeof(Char);
    return placed;
}

// The narrow or the wide record, with its texts in the same form.
template <typename Record, typename Text>
DWORD LayOutFailureActions(const KeptConfig& kept, const Text& rebootMessage, const Text& command, BYTE* buffer,
                           DWORD size)
{
    const DWORD actionsSize = static_cast<DWORD>(kept.actions.size() * sizeof(SC_ACTION));
    // The record's size keeps the actions that follow it aligned.
    const DWORD needed = static_cast<DWORD>(sizeof(Record)) + actionsSize + TextSize(rebootMessage) + TextSize(command);
    if (size < needed || !buffer)
        return needed;
    memset(buffer, 0, needed);
    auto* record = reinterpret_cast<Record*>(buffer);
    BYTE* at = buffer + sizeof(Record);
    record->dwResetPeriod = kept.resetPeriod;
    record->cActions = static_cast<DWORD>(kept.actions.size());
    if (!kept.actions.empty()) {
        record->lpsaActions = reinterpret_cast<SC_ACTION*>(at);
        memcpy(at, kept.actions.data(), actionsSize);
        at += actionsSize;
    }
    record->lpRebootMsg = PutText(rebootMessage, at);
    record->lpCommand = PutText(command, at);
    return needed;
}

DWORD LayOutFailureActions(const KeptConfig& kept, BYTE* buffer, DWORD size, Chars chars)
{
    if (chars == Chars::Wide)
        return LayOutFailureActions<SERVICE_FAILURE_ACTIONSW>(kept, kept.rebootMessage, kept.command, buffer, size);
    return LayOutFailureActions<SERVICE_FAILURE_ACTIONSA>(kept, Narrow(kept.rebootMessage), Narrow(kept.command),
                                                          buffer, size);
}

// A change's record, narrow or wide: the fields below lie at the same places in both.
template <typename Record> void ChangeFailureActions(const Record& change, KeptConfig* kept)
{
    if (change.lpsaActions) {
        kept->actions.assign(change.lpsaActions, change.lpsaActions + change.cActions);
        kept->resetPeriod = change.cActions == 0 ? 0 : change.dwResetPeriod;
    }
}

// A double-NUL list as stored: its entries, each with its NUL, and the closing
// NUL; empty for no entries (or a null list).
std::wstring MultiString(const wchar_t* list)
{
    if (!list || !*list)
        return std::wstring();
    const wchar_t* end = list;
    while (*end)
        end += wcslen(end) + 1;
    return std::wstring(list, static_cast<size_t>(end - list) + 1);
}

std::wstring WidenMultiString(const char* list)
{
    std::wstring wide;
    for (const char* entry = list; entry && *entry; entry += strlen(entry) + 1)
        wide += Widen(entry) + L'\0';
    return wide.empty() ? wide : wide + L'\0';
}

// The record, then the list it points to (a lone pair of NULs for none).
DWORD LayOutPrivileges(const std::wstring& list, BYTE* buffer, DWORD size, Chars chars)
{
    const std::wstring stored = list.empty() ? std::wstring(2, L'\0') : list;
    if (chars == Chars::Wide) {
        const DWORD needed = static_cast<DWORD>(sizeof(SERVICE_REQUIRED_PRIVILEGES_INFOW) + stored.size() * 2);
        if (size < needed || !buffer)
            return needed;
        auto* record = reinterpret_cast<SERVICE_REQUIRED_PRIVILEGES_INFOW*>(buffer);
        BYTE* at = buffer + sizeof(*record);
        memcpy(at, stored.data(), stored.size() * 2);
        record->pmszRequiredPrivileges = reinterpret_cast<LPWSTR>(at);
        return needed;
    }
    const std::string narrow = Narrow(stored);
    const DWORD needed = static_cast<DWORD>(sizeof(SERVICE_REQUIRED_PRIVILEGES_INFOA) + narrow.size());
    if (size < needed || !buffer)
        return needed;
    auto* record = reinterpret_cast<SERVICE_REQUIRED_PRIVILEGES_INFOA*>(buffer);
    BYTE* at = buffer + sizeof(*record);
    memcpy(at, narrow.data(), narrow.size());
    record->pmszRequiredPrivileges = reinterpret_cast<LPSTR>(at);
    return needed;
}

// A copy of each trigger and of all it points to; a count of 0 removes them all.
void ChangeTriggers(const SERVICE_TRIGGER_INFO& info, KeptConfig* kept)
{
    kept->triggers.clear();
    for (DWORD i = 0; info.pTriggers && i < info.cTriggers; ++i) {
        const SERVICE_TRIGGER& record = info.pTriggers[i];
        KeptConfig::Trigger trigger;
        trigger.record = record;
        trigger.hasSubtype = record.pTriggerSubtype != nullptr;
        if (trigger.hasSubtype)
            trigger.subtype = *record.pTriggerSubtype;
        for (DWORD j = 0; record.pDataItems && j < record.cDataItems; ++j) {
            const SERVICE_TRIGGER_SPECIFIC_DATA_ITEM& item = record.pDataItems[j];
            std::vector<BYTE> bytes;
            if (item.pData)
                bytes.assign(item.pData, item.pData + item.cbData);
            trigger.data.emplace_back(item.dwDataType, std::move(bytes));
        }
        kept->triggers.push_back(std::move(trigger));
    }
}

// The record, the triggers' records, every trigger's data items, the
// subtypes, then the items' bytes: each part aligned for what it holds.
DWORD LayOutTriggers(const std::vector<KeptConfig::Trigger>& triggers, BYTE* buffer, DWORD size)
{
    size_t items = 0, bytes = 0, subtypes = 0;
    for (const KeptConfig::Trigger& trigger : triggers) {
        items += trigger.data.size();
        subtypes += trigger.hasSubtype ? 1 : 0;
        for (const auto& item : trigger.data)
            bytes += item.second.size();
    }
    const size_t recordsAt = sizeof(SERVICE_TRIGGER_INFO);
    const size_t itemsAt = recordsAt + triggers.size() * sizeof(SERVICE_TRIGGER);
    const size_t subtypesAt = itemsAt + items * sizeof(SERVICE_TRIGGER_SPECIFIC_DATA_ITEM);
    const size_t bytesAt = subtypesAt + subtypes * sizeof(GUID);
    const DWORD needed = static_cast<DWORD>(bytesAt + bytes);
    if (size < needed || !buffer)
        return needed;
    memset(buffer, 0, needed);
    auto* info = reinterpret_cast<SERVICE_TRIGGER_INFO*>(buffer);
    auto* record = reinterpret_cast<SERVICE_TRIGGER*>(buffer + recordsAt);
    auto* item = reinterpret_cast<SERVICE_TRIGGER_SPECIFIC_DATA_ITEM*>(buffer + itemsAt);
    auto* subtype = reinterpret_cast<GUID*>(buffer + subtypesAt);
    BYTE* data = buffer + bytesAt;
    info->cTriggers = static_cast<DWORD>(triggers.size());
    info->pTriggers = triggers.empty() ? nullptr : record;
    for (const KeptConfig::Trigger& trigger : triggers) {
        record->dwTriggerType = trigger.record.dwTriggerType;
        record->dwAction = trigger.record.dwAction;
        if (trigger.hasSubtype) {
            *subtype = trigger.subtype;
            record->pTriggerSubtype = subtype++;
        }
        record->cDataItems = static_cast<DWORD>(trigger.data.size());
        record->pDataItems = trigger.data.empty() ? nullptr : item;
        for (const auto& [type, itemBytes] : trigger.data) {
            item->dwDataType = type;
            item->cbData = static_cast<DWORD>(itemBytes.size());
            if (!itemBytes.empty()) {
                memcpy(data, itemBytes.data(), itemBytes.size());
                item->pData = data;
                data += itemBytes.size();
            }
            ++item;
        }
        ++record;
    }
    return needed;
}

DWORD LayOutFlag(bool value, BYTE* buffer, DWORD size)
{
    // SERVICE_DELAYED_AUTO_START_INFO and SERVICE_FAILURE_ACTIONS_FLAG are one BOOL each.
    const BOOL flag = value ? TRUE : FALSE;
    if (size >= sizeof(flag) && buffer)
        memcpy(buffer, &flag, sizeof(flag));
    return sizeof(flag);
}
} // namespace

bool IsKeptLevel(DWORD infoLevel)
{
    return infoLevel == SERVICE_CONFIG_FAILURE_ACTIONS || infoLevel == SERVICE_CONFIG_DELAYED_AUTO_START_INFO ||
           infoLevel == SERVICE_CONFIG_FAILURE_ACTIONS_FLAG || infoLevel == SERVICE_CONFIG_SERVICE_SID_INFO ||
           infoLevel == SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO || infoLevel == SERVICE_CONFIG_TRIGGER_INFO;
}

void ChangeKeptConfig(DWORD infoLevel, const void* info, KeptConfig* kept, Chars chars)
{
    switch (infoLevel) {
    case SERVICE_CONFIG_FAILURE_ACTIONS:
        if (chars == Chars::Wide) {
            const auto* change = static_cast<const SERVICE_FAILURE_ACTIONSW*>(info);
            if (change->lpRebootMsg)
                kept->rebootMessage = change->lpRebootMsg;
            if (change->lpCommand)
                kept->command = change->lpCommand;
            ChangeFailureActions(*change, kept);
        } else {
            const auto* change = static_cast<const SERVICE_FAILURE_ACTIONSA*>(info);
            if (change->lpRebootMsg)
                kept->rebootMessage = Widen(change->lpRebootMsg);
            if (change->lpCommand)
                kept->command = Widen(change->lpCommand);
            ChangeFailureActions(*change, kept);
        }
        break;
    case SERVICE_CONFIG_DELAYED_AUTO_START_INFO:
        kept->delayedAutoStart = static_cast<const SERVICE_DELAYED_AUTO_START_INFO*>(info)->fDelayedAutostart != FALSE;
        break;
    case SERVICE_CONFIG_FAILURE_ACTIONS_FLAG:
        kept->failureActionsOnNonCrashFailures =
            static_cast<const SERVICE_FAILURE_ACTIONS_FLAG*>(info)->fFailureActionsOnNonCrashFailures != FALSE;
        break;
    case SERVICE_CONFIG_SERVICE_SID_INFO:
        kept->sidType = static_cast<const SERVICE_SID_INFO*>(info)->dwServiceSidType;
        break;
    case SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO:
        kept->requiredPrivileges =
            chars == Chars::Wide
                ? MultiString(static_cast<const SERVICE_REQUIRED_PRIVILEGES_INFOW*>(info)->pmszRequiredPrivileges)
                : WidenMultiString(static_cast<const SERVICE_REQUIRED_PRIVILEGES_INFOA*>(info)->pmszRequiredPrivileges);
        break;
    case SERVICE_CONFIG_TRIGGER_INFO: ChangeTriggers(*static_cast<const SERVICE_TRIGGER_INFO*>(info), kept); break;
    }
}

DWORD LayOutKeptConfig(DWORD infoLevel, const KeptConfig& kept, BYTE* buffer, DWORD size, Chars chars)
{
    switch (infoLevel) {
    case SERVICE_CONFIG_FAILURE_ACTIONS: return LayOutFailureActions(kept, buffer, size, chars);
    case SERVICE_CONFIG_DELAYED_AUTO_START_INFO: return LayOutFlag(kept.delayedAutoStart, buffer, size);
    case SERVICE_CONFIG_FAILURE_ACTIONS_FLAG: return LayOutFlag(kept.failureActionsOnNonCrashFailures, buffer, size);
    case SERVICE_CONFIG_SERVICE_SID_INFO:
        if (size >= sizeof(DWORD) && buffer)
            memcpy(buffer, &kept.sidType, sizeof(DWORD));
        return sizeof(DWORD);
    case SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO: return LayOutPrivileges(kept.requiredPrivileges, buffer, size, chars);
    case SERVICE_CONFIG_TRIGGER_INFO: return LayOutTriggers(kept.triggers, buffer, size);
    }
    return 0;
}

const wchar_t kNewServiceSecurity[] = L"O:SYG:SYD:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)"
                                      L"(A;;CCLCSWLOCRRC;;;IU)(A;;CCLCSWLOCRRC;;;SU)";

namespace
{
struct Parts {
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;
    BOOL daclPresent = FALSE;
};

Parts PartsOf(const void* descriptor)
{
    Parts parts;
    auto* sd = const_cast<void*>(descriptor);
    BOOL defaulted = FALSE;
    ::GetSecurityDescriptorOwner(sd, &parts.owner, &defaulted);
    ::GetSecurityDescriptorGroup(sd, &parts.group, &defaulted);
    ::GetSecurityDescriptorDacl(sd, &parts.daclPresent, &parts.dacl, &defaulted);
    return parts;
}

std::vector<BYTE> SelfRelative(const Parts& parts)
{
    SECURITY_DESCRIPTOR absolute;
    ::InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    if (parts.owner)
        ::SetSecurityDescriptorOwner(&absolute, parts.owner, FALSE);
    if (parts.group)
        ::SetSecurityDescriptorGroup(&absolute, parts.group, FALSE);
    if (parts.daclPresent)
        ::SetSecurityDescriptorDacl(&absolute, TRUE, parts.dacl, FALSE);
    DWORD size = 0;
    ::MakeSelfRelativeSD(&absolute, nullptr, &size);
    std::vector<BYTE> relative(size);
    if (size == 0 || !::MakeSelfRelativeSD(&absolute, relative.data(), &size))
        return std::vector<BYTE>();
    return relative;
}
} // namespace

std::vector<BYTE> NewServiceSecurity()
{
    PSECURITY_DESCRIPTOR made = nullptr;
    ULONG size = 0;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kNewServiceSecurity, SDDL_REVISION_1, &made, &size))
        return std::vector<BYTE>();
    const BYTE* bytes = static_cast<const BYTE*>(made);
    std::vector<BYTE> descriptor(bytes, bytes + size);
    ::LocalFree(made);
    return descriptor;
}

std::vector<BYTE> MergeSecurity(const std::vector<BYTE>& kept, SECURITY_INFORMATION info, const void* change)
{
    Parts merged = PartsOf(kept.data());
    const Parts given = PartsOf(change);
    if (((info & OWNER_SECURITY_INFORMATION) && !given.owner) ||
        ((info & GROUP_SECURITY_INFORMATION) && !given.group) ||
        ((info & DACL_SECURITY_INFORMATION) && !given.daclPresent))
        return std::vector<BYTE>();
    if (info & OWNER_SECURITY_INFORMATION)
        merged.owner = given.owner;
    if (info & GROUP_SECURITY_INFORMATION)
        merged.group = given.group;
    if (info & DACL_SECURITY_INFORMATION) {
        merged.dacl = given.dacl;
        merged.daclPresent = TRUE;
    }
    return SelfRelative(merged);
}

std::vector<BYTE> SecurityParts(const std::vector<BYTE>& kept, SECURITY_INFORMATION info)
{
    Parts parts = PartsOf(kept.data());
    if (!(info & OWNER_SECURITY_INFORMATION))
        parts.owner = nullptr;
    if (!(info & GROUP_SECURITY_INFORMATION))
        parts.group = nullptr;
    if (!(info & DACL_SECURITY_INFORMATION)) {
        parts.dacl = nullptr;
        parts.daclPresent = FALSE;
    }
    return SelfRelative(parts);
}

} // namespace platform

#endif // KORVALD_TEST_SEAMS
