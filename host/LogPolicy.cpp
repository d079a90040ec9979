#include "host/LogPolicy.h"

#include "services/hosting/Rotation.h"

namespace host
{

LogPolicy PolicyOf(const hosted::Settings& settings, bool stderrFile)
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
    policy.delay = rotation.delay;
    policy.at = rotation.at;
    policy.copyTruncate = (stderrFile ? settings.stderrCopyAndTruncate : settings.stdoutCopyAndTruncate) != 0;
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

bool RotatesOnline(const LogPolicy& policy, const LiveLog& log, ULONGLONG adding)
{
    if (!policy.WhileRunning() || log.size == 0)
        return false;
    if (policy.delay && log.sinceRotationMs < policy.delay)
        return false;
    if (policy.at != hosted::RotateAt::Never && log.pastBoundary)
        return true;
    if (!policy.online)
        return false;
    if (policy.bytes && log.size + adding > policy.bytes)
        return true;
    return policy.seconds && log.ageMs >= policy.seconds * 1000ULL;
}

} // namespace host
