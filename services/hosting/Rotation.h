#pragma once
// What the host does with its output files' rotation, from the values as
// stored: the other wrapper's switches and thresholds, Korvald's counts of
// files kept, and the count of copies that Korvald's own services of before
// keep in AppRotateFiles.
#include <windows.h>

#include "services/hosting/HostedSettings.h"

namespace hosted
{

struct Rotation {
    bool on = false;     // the files are rotated at all (at each start of the program)
    bool online = false; // also while the program runs
    DWORD seconds = 0;   // a file older than this is rotated; 0: age does not count
    ULONGLONG bytes = 0; // a file larger than this is rotated; 0: size does not count
    DWORD keep = 0;      // rotated files kept per log; 0: all
    DWORD keepDays = 0;  // rotated files older than this many days are removed; 0: never
};

// AppRotateFiles 1 turns rotation on. Above 1 it is a Korvald service of
// before, whose rotation was always by size while running and kept that many
// copies: on and online, with that count kept unless KorvaldRotateKeep names
// one. The size is AppRotateBytesHigh:AppRotateBytes.
Rotation RotationOf(const Settings& settings);

} // namespace hosted
