#include "services/hosting/HookNames.h"

namespace hosted
{

const char kAppEventsKey[] = "AppEvents";

namespace
{
char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The registry and korvaldc's words match these names in any case.
bool SameAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

const HookName* Find(const std::string& text, std::string (*nameOf)(const HookName&))
{
    for (const HookName& name : HookNames())
        if (SameAscii(text, nameOf(name)))
            return &name;
    return nullptr;
}
} // namespace

const std::vector<HookName>& HookNames()
{
    static const std::vector<HookName> names = {
        {"Start", "Pre"},    {"Start", "Post"},   {"Stop", "Pre"},   {"Exit", "Post"},
        {"Power", "Change"}, {"Power", "Resume"}, {"Rotate", "Pre"}, {"Rotate", "Post"},
    };
    return names;
}

std::string HookText(const HookName& name)
{
    return std::string(name.event) + "/" + name.action;
}

std::string HookValueName(const HookName& name)
{
    return std::string(kAppEventsKey) + "\\" + name.event + "\\" + name.action;
}

const HookName* FindHook(const std::string& text)
{
    return Find(text, HookText);
}

const HookName* FindHookValue(const std::string& storedName)
{
    return Find(storedName, HookValueName);
}

bool IsHookValueName(const std::string& storedName)
{
    return FindHookValue(storedName) != nullptr;
}

} // namespace hosted
