#pragma once
// Programs the tests start themselves, beside the program under test.
#include <windows.h>

#include <string>
#include <vector>

namespace support
{

// One argument as it must appear on a command line for the C runtime to
// split it back as it was.
std::string QuoteArgument(const std::string& argument);

// Runs the program with the arguments, each quoted, without a window, and
// waits up to timeoutMs for it to end (ending it then). Its exit code;
// MAXDWORD when it could not be started or did not end.
DWORD RunProgram(const std::string& program, const std::vector<std::string>& arguments, DWORD timeoutMs = 60000);

} // namespace support
