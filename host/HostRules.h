#pragma once
// The host's pure rules: command line, environment, restart delay, rotated
// file names and event lines.
#include <windows.h>

#include <string>
#include <vector>

namespace host
{

// One argument as the C runtime splits it back: quoted when it has a blank,
// a tab or a quote (or is empty), with backslashes before a quote doubled.
std::string QuoteArgument(const std::string& argument);

// "<program>" <parameters> <each extra argument, quoted as one>. The
// program is always quoted, so a blank in its path cannot split it.
std::string BuildCommandLine(const std::string& program, const std::string& parameters,
                             const std::vector<std::string>& extraArguments);

// An environment block (NAME=value entries, each NUL-ended, one more NUL at the
// end) from the current one and the extra entries: an extra entry replaces a
// current one of the same name (names compared without regard to case) and
// the others are added. Extra entries without "=" or with an empty name are
// skipped. `current` is the block as GetEnvironmentStrings gives it.
std::string BuildEnvironmentBlock(const char* current, const std::vector<std::string>& extra);

// The delay before a restart. A run shorter than `throttle` ms doubles the
// throttled delay (from 250 ms or the restart delay, if longer, at the first
// short run) up to kMaxThrottledDelay; a long enough run clears it.
// `throttled` carries the state from one restart to the next.
DWORD NextRestartDelay(DWORD restartDelay, DWORD throttle, DWORD runMs, DWORD* throttled);

// "<path>.<index>": the rotated copies of a log file.
std::string RotatedName(const std::string& path, DWORD index);

// "YYYY-MM-DD hh:mm:ss.mmm <text>" (no line end).
std::string EventLine(const SYSTEMTIME& time, const std::string& text);

} // namespace host
