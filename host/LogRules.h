#pragma once
// The output logs' pure rules: the names of rotated files and which of them
// go, the time stamp of a line, and where whole lines end.
#include <windows.h>

#include <string>
#include <vector>

namespace host
{

// "<stem>-YYYYMMDDTHHMMSS.mmm<ext>" from the file's last write time (UTC), as
// the other wrapper names them; a counter above 0 makes
// "<stem>-YYYYMMDDTHHMMSS.mmm-<counter><ext>" for a name already taken. <ext>
// is the last extension of the file's name, none when it has none.
std::string RotatedLogName(const std::string& path, const SYSTEMTIME& written, DWORD counter);

// The folder of the log and the pattern FindFirstFile lists its rotated files with.
std::string RotatedLogPattern(const std::string& path);

// One rotated file of a log, as its name tells: when it was last written
// (UTC) and its counter.
struct RotatedLog {
    std::string name; // file name without a folder
    SYSTEMTIME written = {};
    DWORD counter = 0;
};

// True, with *rotated filled, when `fileName` (no folder) is a rotated file of
// the log at `path`; compared without regard to case, as Windows names files.
bool ParseRotatedLog(const std::string& path, const std::string& fileName, RotatedLog* rotated);

// The rotated files to remove, oldest first: those past `keep` newest (0:
// none for that reason) and those written more than `keepDays` days before
// `now` (0: none for that reason).
std::vector<std::string> RotatedLogsToRemove(std::vector<RotatedLog> rotated, DWORD keep, DWORD keepDays,
                                             const SYSTEMTIME& now);

// The folders to make, outermost first, so that the file at `path` can be
// made: every folder of its path below the root (a drive, a share, "\\?\"),
// split at "\" and "/". Folders that a ".." undoes, and "." and empty parts,
// are left out, as the system drops them from the path before it opens it.
std::vector<std::string> FoldersToMake(const std::string& path);

// Whether a boundary of local time (each hour, or each day at midnight) lies
// after `began` and at or before `now`, both local times.
bool PassedBoundary(bool hourly, const SYSTEMTIME& began, const SYSTEMTIME& now);

// "YYYY-MM-DDTHH:MM:SS.mmmZ " (one blank after it): a line's time stamp.
std::string LineStamp(const SYSTEMTIME& time);

// The length of the whole lines at the start of data (up to and with its
// last line end); 0 when it holds none.
size_t WholeLinesLength(const char* data, size_t size);

// Appends data to *out with `stamp` before each line that starts in it;
// `atLineStart` says whether data begins a line, and is left saying whether
// the next data does.
void AppendStamped(const char* data, size_t size, const std::string& stamp, bool* atLineStart, std::string* out);

} // namespace host
