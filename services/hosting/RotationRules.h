#pragma once
// The words of the clock-aligned rotation (KorvaldRotateAt), apart from the
// registry so that the fuzzer reaches them.
#include <windows.h>

#include <string>

namespace hosted
{

// When the output files rotate by the clock, in local time.
enum class RotateAt { Never, Hourly, Daily };

// "hourly" or "daily" in any case, and the empty text (never); false for
// anything else, *at left as it was.
bool ParseRotateAt(const std::string& text, RotateAt* at);
// The stored word: "", "hourly" or "daily".
const char* RotateAtWord(RotateAt at);

} // namespace hosted
