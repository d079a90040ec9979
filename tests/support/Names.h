#pragma once
// Names and places every test program needs: a service name of its own and
// where the built programs are.
#include <string>

namespace support
{

// A name no other test run uses: prefix, process id and a counter.
std::string UniqueName(const char* prefix);

// The folder (Windows path, backslashes) that holds the built programs and fixtures.
std::string BinDir();
// A file of that folder.
std::string BinPath(const char* file);

// The path with every "/" turned into "\".
std::string WindowsPath(std::string path);

} // namespace support
