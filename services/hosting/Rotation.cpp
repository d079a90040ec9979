#include "services/hosting/Rotation.h"

namespace hosted
{

Rotation RotationOf(const Settings& settings)
{
    Rotation rotation;
    rotation.on = settings.rotateFiles != 0;
    const bool countOfBefore = settings.rotateFiles > 1;
    rotation.online = rotation.on && (settings.rotateOnline != 0 || countOfBefore);
    rotation.seconds = settings.rotateSeconds;
    rotation.bytes = (static_cast<ULONGLONG>(settings.rotateBytesHigh) << 32) | settings.rotateBytes;
    rotation.keep = settings.rotateKeep != 0 || !countOfBefore ? settings.rotateKeep : settings.rotateFiles;
    rotation.keepDays = settings.rotateKeepDays;
    return rotation;
}

} // namespace hosted
