#include "services/hosting/Rotation.h"

namespace hosted
{

Rotation RotationOf(const Settings& settings)
{
    Rotation rotation;
    rotation.on = settings.rotateFiles != 0;
    rotation.online = rotation.on && settings.rotateOnline != 0;
    rotation.seconds = settings.rotateSeconds;
    rotation.bytes = (static_cast<ULONGLONG>(settings.rotateBytesHigh) << 32) | settings.rotateBytes;
    rotation.keep = settings.rotateKeep;
    rotation.keepDays = settings.rotateKeepDays;
    rotation.delay = settings.rotateDelay;
    // A word the host cannot read was reported when the values were read.
    if (rotation.on)
        ParseRotateAt(settings.rotateAt, &rotation.at);
    return rotation;
}

} // namespace hosted
