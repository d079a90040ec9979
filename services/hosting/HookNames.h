#pragma once
// The names of the event hooks the host runs, as the other wrapper's later
// builds store them and as `korvaldc set` takes them. Pure: no system call.
#include <string>
#include <vector>

namespace hosted
{

// The subkey of the Parameters key that holds the hooks.
extern const char kAppEventsKey[];

// One event and action the host carries out.
struct HookName {
    const char* event;  // "Start", "Stop", "Exit", "Power", "Rotate"
    const char* action; // "Pre", "Post", "Change", "Resume"
};
// The pairs, in the order the host meets them: Start/Pre, Start/Post,
// Stop/Pre, Exit/Post, Power/Change, Power/Resume, Rotate/Pre, Rotate/Post.
const std::vector<HookName>& HookNames();

// "Start/Pre": the pair as `set` takes it and korvaldc shows it.
std::string HookText(const HookName& name);
// "AppEvents\Start\Pre": where the pair's command is stored under the Parameters key.
std::string HookValueName(const HookName& name);

// The pair of "Event/Action"; null for any other text. The letters' case
// does not matter (ASCII only: the pairs' names are ASCII, and no other
// character is taken for one of theirs).
const HookName* FindHook(const std::string& text);
// The pair of a stored name "AppEvents\Event\Action", compared as FindHook
// compares; null for any other name.
const HookName* FindHookValue(const std::string& storedName);
// True for a stored name of one of the pairs.
bool IsHookValueName(const std::string& storedName);

} // namespace hosted
