#include "host/LogPolicy.h"

#include "services/hosting/Rotation.h"

namespace host
{

LogPolicy PolicyOf(const hosted::Settings& settings)
{
    // What the values mean is the settings' own rule; the host adds the stamping.
    const hosted::Rotation rotation = hosted::RotationOf(settings);
    LogPolicy policy;
    policy.rotate = rotation.on;
    policy.online = rotation.online;
    policy.seconds = rotation.on ? rotation.seconds : 0;
    policy.bytes = rotation.on ? rotation.bytes : 0;
    policy.keep = rotation.keep;
    policy.keepDays = rotation.keepDays;
    policy.timestamps = settings.timestamps != 0;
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
