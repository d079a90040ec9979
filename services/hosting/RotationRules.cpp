#include "services/hosting/RotationRules.h"

#include <cstring>

namespace hosted
{

bool ParseRotateAt(const std::string& text, RotateAt* at)
{
    const RotateAt all[] = {RotateAt::Never, RotateAt::Hourly, RotateAt::Daily};
    for (RotateAt candidate : all) {
        if (lstrcmpiA(text.c_str(), RotateAtWord(candidate)) == 0 && text.size() == strlen(RotateAtWord(candidate))) {
            *at = candidate;
            return true;
        }
    }
    return false;
}

const char* RotateAtWord(RotateAt at)
{
    switch (at) {
    case RotateAt::Hourly: return "hourly";
    case RotateAt::Daily: return "daily";
    case RotateAt::Never: break;
    }
    return "";
}

} // namespace hosted
