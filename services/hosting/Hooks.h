#pragma once
// The other wrapper's event hooks, as its later builds store them: under the
// Parameters key's AppEvents subkey, a subkey per event ("Start") holding a
// string value per action ("Pre"), each a whole command line. (A string value
// named AppEvents beside that subkey is the host's former event-line file.)
#include <windows.h>

#include <string>
#include <vector>

#include "base/TextEncoding.h"
#include "services/hosting/HookNames.h"

namespace hosted
{

// A hook that is set: its pair and its command line (expanded or as stored).
struct Hook {
    const HookName* name = nullptr;
    std::string command;
};

// The hooks under the Parameters key, in the pairs' order; REG_SZ and
// REG_EXPAND_SZ are read (expanded when `expand`), an empty one is not set.
// A value of another type is left out of `hooks`: its pair goes to `refused`
// and a problem line says why.
void ReadHooks(HKEY parameters, bool expand, base::TextEncoding encoding, std::vector<Hook>* hooks,
               std::vector<const HookName*>* refused, std::vector<std::string>* problems);
// The command of `name` in `hooks`; null when it is not set.
const std::string* FindCommand(const std::vector<Hook>& hooks, const HookName& name);

// Sets one hook of the service as a REG_EXPAND_SZ, making its keys when
// missing; an empty command removes the value.
LONG WriteHook(const std::string& serviceName, const HookName& name, const std::string& command);

} // namespace hosted
