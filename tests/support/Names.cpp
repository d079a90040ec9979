#include "support/Names.h"

#include <windows.h>

#include <atomic>

namespace support
{

std::string UniqueName(const char* prefix)
{
    static std::atomic<int> counter{0};
    return std::string(prefix) + "_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

std::string BinDir()
{
    return WindowsPath(KORVALD_BIN_DIR);
}

std::string BinPath(const char* file)
{
    return BinDir() + "\\" + file;
}

std::string WindowsPath(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

} // namespace support
