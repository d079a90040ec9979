#pragma once
// Lower case for korvaldc's own words, file extensions and the other wrapper's
// names, which are ASCII: the letters A to Z alone, whatever the C runtime's locale.
#include <string>

namespace base
{

inline std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace base
