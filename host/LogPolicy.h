#pragma once
// What the host does with the program's output files, from the service's
// values, and when a log is due to rotate.
#include <windows.h>

#include "services/hosting/HostedSettings.h"

namespace host
{

// The rotation and stamping of the program's output files.
struct LogPolicy {
    bool rotate = false;     // rotate the files at all
    bool online = false;     // also while the program runs
    DWORD seconds = 0;       // a file younger than this is not rotated; 0: any age
    ULONGLONG bytes = 0;     // a file smaller than this is not rotated; 0: any size
    DWORD keep = 0;          // rotated files kept per log; 0: all
    DWORD keepDays = 0;      // rotated files older than this many days are removed; 0: never
    bool timestamps = false; // each line starts with its UTC time

    // The output has to go through the host (a pipe) rather than to the file itself.
    bool NeedsPipe() const { return timestamps || (rotate && online); }
};

// The policy of the service's values, as hosted::RotationOf reads them.
LogPolicy PolicyOf(const hosted::Settings& settings);

// Whether a log of `size` bytes last written `ageMs` ago rotates when the
// program starts: each bound that is set must be passed (both unset: always);
// an empty file never rotates.
bool RotatesAtStart(const LogPolicy& policy, ULONGLONG size, ULONGLONG ageMs);

// Whether the live log, holding `size` bytes and begun `ageMs` ago, rotates
// before `adding` more bytes while the program runs: past a set size or a set
// age. An empty file never rotates.
bool RotatesOnline(const LogPolicy& policy, ULONGLONG size, ULONGLONG adding, ULONGLONG ageMs);

} // namespace host
