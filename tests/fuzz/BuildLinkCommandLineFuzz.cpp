// The .htm fallback's command line from an arbitrary open command and target
// (the input split at its first NUL): never longer than the fallback may run;
// when built, it is a prefix of the command that holds no quoted placeholder,
// one blank and the whole target.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "about/LinkCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string command = input.substr(0, split);
    const std::string target = split == std::string::npos ? std::string() : input.substr(split + 1);

    std::string line = "untouched";
    if (!BuildLinkCommandLine(command, target, line)) {
        if (line != "untouched")
            std::abort();
        return 0;
    }
    const std::string tail = " " + target;
    if (line.size() > kMaxLinkCommandLine || line.size() < tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        std::abort();
    const std::string kept = line.substr(0, line.size() - tail.size());
    if (command.compare(0, kept.size(), kept) != 0 || kept.find("\"%1\"") != std::string::npos)
        std::abort();
    if (command.find("\"%1\"") == std::string::npos && kept.find("%1") != std::string::npos)
        std::abort();
    return 0;
}
