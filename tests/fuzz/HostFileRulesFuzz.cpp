// The host's file rules from arbitrary bytes: a command line and a file name
// (split at the first NUL; the first byte says which candidate files
// "exist"). A command line runs only a file it names, a quoted program; the host's copy in any
// Program Files folder is the host's message file; a message file is the
// host's only when its name is korvaldc.exe.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/hosting/HostFileRules.h"

namespace
{
unsigned g_existing = 0;

bool Exists(const char* path)
{
    return (g_existing >> (std::char_traits<char>::length(path) % 7)) & 1;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    g_existing = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Registry strings end at their first NUL: no text here holds one.
    const size_t split = input.find('\0');
    const std::string commandLine = input.substr(0, split);
    std::string file = split == std::string::npos ? std::string() : input.substr(split + 1);
    file = file.substr(0, file.find('\0'));

    const std::string line = Lower(commandLine);
    const std::string name = Lower(file);
    if (hosted::CommandLineRunsFile(commandLine, file, Exists)) {
        Check(!file.empty());
        const std::string written = EndsWith(name, ".exe") ? name.substr(0, name.size() - 4) : name;
        Check(line.find(written) != std::string::npos);
    }
    // Quoted, a program written with its ".exe" is the file that runs.
    if (EndsWith(name, ".exe") && file.find('"') == std::string::npos)
        Check(hosted::CommandLineRunsFile("\"" + file + "\" host", file, Exists));

    if (hosted::IsHostMessageFile(commandLine)) {
        Check(EndsWith(line, "korvaldc.exe"));
        Check(line.size() == 12 || line[line.size() - 13] == '\\' || line[line.size() - 13] == '/');
    }
    Check(hosted::IsHostMessageFile(hosted::SafeHostPath(commandLine)));

    const std::string text = hosted::HostCopyText(hosted::HostCopyAction::Copy, commandLine, file);
    Check(text.find(commandLine) != std::string::npos && text.find(file) != std::string::npos);
    Check(hosted::HostCopyText(hosted::HostCopyAction::UseSource, commandLine, file).empty());
    return 0;
}
