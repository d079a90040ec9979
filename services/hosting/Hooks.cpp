#include "services/hosting/Hooks.h"

#include <cstring>

#include "platform/Registry.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/NamedKeys.h"

namespace hosted
{

void ReadHooks(HKEY parameters, bool expand, base::TextEncoding encoding, std::vector<Hook>* hooks,
               std::vector<const HookName*>* refused, std::vector<std::string>* problems)
{
    platform::RegKey events;
    if (platform::RegOpenKeyExA(parameters, kAppEventsKey, 0, KEY_READ, events.put()) != ERROR_SUCCESS)
        return;
    for (const HookName& name : HookNames()) {
        platform::RegKey event;
        if (platform::RegOpenKeyExA(events.get(), name.event, 0, KEY_QUERY_VALUE, event.put()) != ERROR_SUCCESS)
            continue;
        DWORD type = 0;
        std::vector<BYTE> data;
        if (!ReadRaw(event.get(), name.action, &type, &data, encoding))
            continue;
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            refused->push_back(&name);
            problems->push_back(HookValueName(name) + " is not a string value; the hook is not run");
            continue;
        }
        const char* text = reinterpret_cast<const char*>(data.data());
        // The whole command line as written: expanded, never unquoted.
        const std::string command(text, strnlen(text, data.size()));
        if (!command.empty())
            hooks->push_back({&name, expand ? Expand(command, encoding) : command});
    }
}

const std::string* FindCommand(const std::vector<Hook>& hooks, const HookName& name)
{
    for (const Hook& hook : hooks)
        if (hook.name == &name)
            return &hook.command;
    return nullptr;
}

LONG WriteHook(const std::string& serviceName, const HookName& name, const std::string& command)
{
    const std::string eventPath = scm::ParametersKeyPath(serviceName) + "\\" + kAppEventsKey + "\\" + name.event;
    if (!command.empty()) {
        platform::RegKey key;
        const LONG created =
            CreateKey(HKEY_LOCAL_MACHINE, eventPath, KEY_SET_VALUE, &key, nullptr, base::TextEncoding::Ansi);
        if (created != ERROR_SUCCESS)
            return created;
        return platform::RegSetValueExA(key.get(), name.action, 0, REG_EXPAND_SZ,
                                        reinterpret_cast<const BYTE*>(command.c_str()),
                                        static_cast<DWORD>(command.size() + 1));
    }
    platform::RegKey key;
    // Removed: the value alone; an event key left empty holds nothing the host reads.
    const LONG opened = OpenKey(HKEY_LOCAL_MACHINE, eventPath, KEY_SET_VALUE, &key, base::TextEncoding::Ansi);
    if (opened == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (opened != ERROR_SUCCESS)
        return opened;
    const LONG deleted = platform::RegDeleteValueA(key.get(), name.action);
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

} // namespace hosted
