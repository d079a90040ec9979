#pragma once
// How the host's process settings read: the priority class by its word, the
// processors a program may run on as a CPU list ("0-1,3"), and the steps of
// the stop ladder skipped, by their words.
#include <windows.h>

#include <string>
#include <vector>

namespace hosted
{

// One priority class with korvaldc's word for it, from the highest.
struct PriorityName {
    DWORD priorityClass;
    const char* word;
};
const std::vector<PriorityName>& PriorityNames();
// The class of a word ("above-normal", any case); false for any other word.
bool ParsePriorityWord(const std::string& word, DWORD* priorityClass);
// The word of a class; null for a value that is no priority class.
const char* PriorityWord(DWORD priorityClass);

// Processors are numbered 0 to 63 (one group, as a process's affinity mask).
const unsigned kMaxProcessors = 64;

// A CPU list: numbers and ranges "A-B" (A <= B) joined by commas, blanks
// around them allowed, each below kMaxProcessors. An empty list is refused.
// Sets *mask to the processors it names.
bool ParseAffinity(const std::string& text, ULONGLONG* mask);
// The shortest list of a mask ("0-1,3"); empty for no processor.
std::string AffinityText(ULONGLONG mask);

// AppStopMethodSkip's bits: each one skips a step of the stop ladder.
const DWORD kSkipConsole = 1;
const DWORD kSkipWindow = 2;
const DWORD kSkipThreads = 4;
const DWORD kSkipTerminate = 8;

// The stop ladder's steps with korvaldc's words for them, in the ladder's
// order, each with its AppStopMethodSkip bit.
struct StopStep {
    DWORD skipBit;
    const char* word;
};
const std::vector<StopStep>& StopSteps();
// "none", or step words joined by commas ("console,threads"; any case, blanks
// around them allowed, a word repeated counts once). Sets *bits; false, with
// *bits untouched, for anything else (an empty list, an unknown word).
bool ParseStopSkip(const std::string& text, DWORD* bits);
// The words of the steps whose bits are set, in the ladder's order; bits of
// no step are left out.
std::vector<std::string> StopSkipWords(DWORD bits);

// The longest a stop step waits for the program to end: a larger stored
// value is capped, so that a stop, and the service manager's wait for it,
// always ends.
const DWORD kMaxStopStepWait = 300000;
// How long the host waits for the program after terminating it.
const DWORD kTerminateWait = 5000;
// Added to the stop steps' time for the preshutdown time and to each wait
// hint: what the host itself needs around the steps.
const DWORD kStopMargin = 5000;
// a + b, at most 0xFFFFFFFF: times never wrap around.
DWORD AddSaturated(DWORD a, DWORD b);
// The preshutdown time that covers a whole stop: the wait of each step not
// skipped (capped at kMaxStopStepWait; terminate waits kTerminateWait), and
// kStopMargin.
DWORD StopStepsTime(DWORD skip, DWORD consoleWait, DWORD windowWait, DWORD threadsWait);

} // namespace hosted
