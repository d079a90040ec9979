#pragma once
// What the host does with its output files' rotation, from the values as
// stored: the other wrapper's switches, thresholds and delay, and Korvald's
// counts of files kept and clock-aligned rotation.
#include <windows.h>

#include "services/hosting/HostedSettings.h"
#include "services/hosting/RotationRules.h"

namespace hosted
{

struct Rotation {
    bool on = false;               // the files are rotated at all (at each start of the program)
    bool online = false;           // also while the program runs, by size and age
    DWORD seconds = 0;             // a file older than this is rotated; 0: age does not count
    ULONGLONG bytes = 0;           // a file larger than this is rotated; 0: size does not count
    DWORD keep = 0;                // rotated files kept per log; 0: all
    DWORD keepDays = 0;            // rotated files older than this many days are removed; 0: never
    DWORD delay = 0;               // ms at least between two rotations while the program runs
    RotateAt at = RotateAt::Never; // also at each such boundary of local time, while it runs
};

// Any AppRotateFiles but 0 turns rotation on, as the other wrapper reads it
// (a Korvald service of before may hold a count of copies there: it is only
// "on", and removes nothing). Rotated files are removed by KorvaldRotateKeep
// and KorvaldRotateKeepDays alone. The size is AppRotateBytesHigh:AppRotateBytes.
Rotation RotationOf(const Settings& settings);

} // namespace hosted
