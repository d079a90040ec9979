// The services file's parser from arbitrary bytes: it reads or refuses, never
// crashes; a refusal is one line with a code of its two; what it reads it
// writes back to a file that reads the same again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/manifest/Manifest.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const manifest::Words& Words()
{
    static const manifest::Words words = [] {
        manifest::Words table;
        table.types = {{"own", 0x10}, {"shared", 0x20}, {"driver", 0x1}, {"filesystem", 0x2}};
        table.starts = {{"boot", 0}, {"system", 1}, {"auto", 2}, {"delayed", 2, true}, {"demand", 3}, {"disabled", 4}};
        table.errors = {{"ignore", 0}, {"normal", 1}, {"severe", 2}, {"critical", 3}};
        table.maxDelayMs = 71582UL * 60 * 1000;
        table.maxResetSeconds = 49710UL * 24 * 60 * 60;
        return table;
    }();
    return words;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<manifest::Entry> entries;
    manifest::Error error;
    if (!manifest::Parse(text, Words(), &entries, &error)) {
        Check(error.code == ERROR_INVALID_DATA || error.code == ERROR_INVALID_PARAMETER);
        Check(!error.message.empty() && error.message.find('\n') == std::string::npos);
        Check(entries.empty());
        return 0;
    }
    const std::string written = manifest::Write(entries, Words());
    std::vector<manifest::Entry> again;
    Check(manifest::Parse(written, Words(), &again, &error));
    Check(again.size() == entries.size());
    Check(manifest::Write(again, Words()) == written);
    const auto place = manifest::LineAndColumn(text, size);
    Check(place.first >= 1 && place.second >= 1 && place.second <= size + 1);
    return 0;
}
