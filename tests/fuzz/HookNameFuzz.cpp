// The hooks' names from arbitrary bytes, as `set` takes a word and as the
// registry hands over a stored name: a match names one of the pairs and is
// spelt as that pair in some case; the case of the letters never changes the
// match; each pair's own names match that pair.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "services/hosting/HookNames.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsPair(const hosted::HookName* name)
{
    for (const hosted::HookName& pair : hosted::HookNames())
        if (name == &pair)
            return true;
    return false;
}

bool SameAscii(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The text with the case of each ASCII letter flipped where the mask's bit is set.
std::string Flipped(std::string text, uint8_t mask)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        if (!(mask >> (i % 8) & 1))
            continue;
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void CheckText(const std::string& text, uint8_t mask)
{
    const hosted::HookName* word = hosted::FindHook(text);
    const hosted::HookName* stored = hosted::FindHookValue(text);
    Check(!word || IsPair(word));
    Check(!stored || IsPair(stored));
    // Found only where the text is the pair's name in some case.
    Check(!word || SameAscii(text, hosted::HookText(*word)));
    Check(!stored || SameAscii(text, hosted::HookValueName(*stored)));
    // A word is never a stored name, nor the other way round.
    Check(!word || !stored);
    Check(hosted::IsHookValueName(text) == (stored != nullptr));
    const std::string flipped = Flipped(text, mask);
    Check(hosted::FindHook(flipped) == word);
    Check(hosted::FindHookValue(flipped) == stored);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks which letters change case; the rest is the text, whole (NULs too).
    const uint8_t mask = size > 0 ? data[0] : 0;
    const std::string text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    CheckText(text, mask);
    // The same bytes after each pair's names, so that near misses are met often.
    for (const hosted::HookName& pair : hosted::HookNames()) {
        Check(hosted::FindHook(Flipped(hosted::HookText(pair), mask)) == &pair);
        Check(hosted::FindHookValue(Flipped(hosted::HookValueName(pair), mask)) == &pair);
        CheckText(hosted::HookText(pair) + text, mask);
        CheckText(hosted::HookValueName(pair).substr(0, text.size() % 20) + text, mask);
    }
    return 0;
}
