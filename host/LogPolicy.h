#pragma once
// What the host does with the program's output files, from the service's
// values, and when a log is due to rotate.
#include <windows.h>

#include "services/hosting/HostedSettings.h"
#include "services/hosting/RotationRules.h"

namespace host
{

// The rotation and stamping of the program's output files.
struct LogPolicy {
    bool rotate = false;                           // rotate the files at all
    bool online = false;                           // also while the program runs, by size and age
    DWORD seconds = 0;                             // a file younger than this is not rotated; 0: any age
    ULONGLONG bytes = 0;                           // a file smaller than this is not rotated; 0: any size
    DWORD keep = 0;                                // rotated files kept per log; 0: all
    DWORD keepDays = 0;                            // rotated files older than this many days are removed; 0: never
    DWORD delay = 0;                               // ms at least between two rotations while the program runs
    hosted::RotateAt at = hosted::RotateAt::Never; // also at each such boundary of local time
    bool copyTruncate = false;                     // a rotation copies the file and empties it rather than moving it
    bool timestamps = false;                       // each line starts with its UTC time

    // Rotated while the program runs, by size and age or by the clock.
    bool WhileRunning() const { return rotate && (online || at != hosted::RotateAt::Never); }
    // The output has to go through the host (a pipe) rather than to the file itself.
    bool NeedsPipe() const { return timestamps || WhileRunning(); }
};

// The policy of the service's values, as hosted::RotationOf reads them, for
// stdout (`stderrFile` false) or stderr: each has its own copy and truncate.
LogPolicy PolicyOf(const hosted::Settings& settings, bool stderrFile = false);

// Whether a log of `size` bytes last written `ageMs` ago rotates when the
// program starts: each bound that is set must be passed (both unset: always);
// an empty file never rotates.
bool RotatesAtStart(const LogPolicy& policy, ULONGLONG size, ULONGLONG ageMs);

// Where the live log stands while the program runs.
struct LiveLog {
    ULONGLONG size = 0;                // bytes in it
    ULONGLONG ageMs = 0;               // since the file was created
    ULONGLONG sinceRotationMs = ~0ULL; // since this host last rotated it; ~0: never did
    bool pastBoundary = false;         // a boundary of the clock lies between its creation and now
};

// Whether the live log rotates before `adding` more bytes while the program
// runs: past a set size or a set age (with AppRotateOnline), or past a
// boundary of the clock; never sooner than the delay after the last rotation.
// An empty file never rotates.
bool RotatesOnline(const LogPolicy& policy, const LiveLog& log, ULONGLONG adding);

} // namespace host
