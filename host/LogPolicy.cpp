#include "host/LogPolicy.h"

namespace host
{

LogPolicy PolicyOf(const hosted::Settings& settings)
{
    LogPolicy policy;
    policy.timestamps = settings.timestamps != 0;
    policy.keepDays = settings.rotateKeepDays;
    policy.keep = settings.rotateKeep;
    if (settings.rotateFiles == 0)
        return policy;
    policy.rotate = true;
    policy.online = settings.rotateOnline != 0;
    policy.seconds = settings.rotateSeconds;
    policy.bytes = (static_cast<ULONGLONG>(settings.rotateBytesHigh) << 32) | settings.rotateBytes;
    if (settings.rotateFiles > 1) {
        policy.online = true;
        if (policy.keep == 0)
            policy.keep = settings.rotateFiles;
    }
    return policy;
}

bool RotatesAtStart(const LogPolicy& policy, ULONGLONG size, ULONGLONG ageMs)
{
    if (!policy.rotate || size == 0)
        return false;
    if (policy.seconds && ageMs < policy.seconds * 1000ULL)
        return false;
    return !(policy.bytes && size < policy.bytes);
}

bool RotatesOnline(const LogPolicy& policy, ULONGLONG size, ULONGLONG adding, ULONGLONG ageMs)
{
    if (!policy.rotate || !policy.online || size == 0)
        return false;
    if (policy.bytes && size + adding > policy.bytes)
        return true;
    return policy.seconds && ageMs >= policy.seconds * 1000ULL;
}

} // namespace host
