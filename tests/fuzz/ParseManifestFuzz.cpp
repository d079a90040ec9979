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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<manifest::Entry> entries;
    manifest::Error error;
    if (!manifest::Parse(text, &entries, &error)) {
        Check(error.code == ERROR_INVALID_DATA || error.code == ERROR_INVALID_PARAMETER);
        Check(!error.message.empty() && error.message.find('\n') == std::string::npos);
        Check(entries.empty());
        return 0;
    }
    const std::string written = manifest::Write(entries);
    std::vector<manifest::Entry> again;
    Check(manifest::Parse(written, &again, &error));
    Check(again.size() == entries.size());
    Check(manifest::Write(again) == written);
    const auto place = manifest::LineAndColumn(text, size);
    Check(place.first >= 1 && place.second >= 1 && place.second <= size + 1);
    return 0;
}
