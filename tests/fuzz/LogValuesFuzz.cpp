// The output files' values from arbitrary bytes: KorvaldRotateAt's word, the
// folders made for an output path (a registry value), and the clock's
// boundaries between two times the bytes give.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/LogRules.h"
#include "services/hosting/RotationRules.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

SYSTEMTIME TimeOf(const uint8_t* data)
{
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(1601 + data[0] * 30 % 8398);
    time.wMonth = static_cast<WORD>(data[1] % 12 + 1);
    time.wDay = static_cast<WORD>(data[2] % 28 + 1);
    time.wHour = static_cast<WORD>(data[3] % 24);
    time.wMinute = static_cast<WORD>(data[4] % 60);
    return time;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    hosted::RotateAt at = hosted::RotateAt::Daily;
    if (hosted::ParseRotateAt(input, &at)) {
        std::string lower = input;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Check(lower == hosted::RotateAtWord(at));
        hosted::RotateAt again = hosted::RotateAt::Never;
        Check(hosted::ParseRotateAt(hosted::RotateAtWord(at), &again) && again == at);
    } else {
        Check(at == hosted::RotateAt::Daily);
    }

    const std::string path = input.substr(0, input.find('\0'));
    const std::vector<std::string> folders = host::FoldersToMake(path);
    size_t separators = 0;
    for (char c : path)
        separators += c == '\\' || c == '/';
    Check(folders.size() <= separators);
    for (size_t i = 0; i < folders.size(); ++i) {
        Check(!folders[i].empty() && folders[i].size() <= path.size());
        if (i > 0)
            Check(folders[i].compare(0, folders[i - 1].size() + 1, folders[i - 1] + "\\") == 0);
    }

    if (size >= 10) {
        const SYSTEMTIME began = TimeOf(data), now = TimeOf(data + 5);
        Check(!host::PassedBoundary(true, began, began) && !host::PassedBoundary(false, began, began));
        if (host::PassedBoundary(false, began, now))
            Check(host::PassedBoundary(true, began, now));
        if (host::PassedBoundary(true, began, now))
            Check(!host::PassedBoundary(true, now, began));
    }
    return 0;
}
