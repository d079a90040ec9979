// The process settings' words from arbitrary bytes, as the registry and the
// command line hand them over: a CPU list, a list of stop steps skipped and
// a priority word. Whatever is taken reads back as the same thing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/hosting/ProcessRules.h"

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
    // Registry strings end at their first NUL, as the host reads them.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));

    ULONGLONG mask = 0;
    if (hosted::ParseAffinity(text, &mask)) {
        Check(mask != 0);
        const std::string shortest = hosted::AffinityText(mask);
        ULONGLONG again = 0;
        Check(hosted::ParseAffinity(shortest, &again) && again == mask);
    }

    DWORD bits = 0xFFFFFFFF;
    if (hosted::ParseStopSkip(text, &bits)) {
        Check((bits & ~15u) == 0);
        std::string words;
        for (const std::string& word : hosted::StopSkipWords(bits))
            words += (words.empty() ? "" : ",") + word;
        DWORD again = 0xFFFFFFFF;
        Check(hosted::ParseStopSkip(words.empty() ? "none" : words, &again) && again == bits);
    } else {
        Check(bits == 0xFFFFFFFF);
    }

    DWORD priorityClass = 0;
    if (hosted::ParsePriorityWord(text, &priorityClass)) {
        const char* word = hosted::PriorityWord(priorityClass);
        Check(word != nullptr && lstrcmpiA(word, text.c_str()) == 0);
    }
    return 0;
}
