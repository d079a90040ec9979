// korvaldc's arguments: each in the ANSI code page and in UTF-8, and the first
// that the code page cannot hold.
#include <gtest/gtest.h>

#include "cli/Arguments.h"

namespace
{

TEST(Arguments, EachArgumentInTheCodePageAndInUtf8)
{
    // Wine's ANSI code page here is 1252: it has "é", not Greek, a snowman or
    // a character outside the Basic Multilingual Plane.
    const struct {
        std::vector<std::wstring> words;
        std::vector<std::string> ansi; // compared only when every argument converted
        std::vector<std::string> utf8;
        size_t unconvertible;
    } rows[] = {
        {{}, {}, {}, 0},
        {{L"status", L"", L"--json"}, {"status", "", "--json"}, {"status", "", "--json"}, 0},
        {{L"status", L"Caf\x00E9"}, {"status", "Caf\xE9"}, {"status", "Caf\xC3\xA9"}, 0},
        // The UTF-8 form keeps what the code page lacks; the first such argument is named.
        {{L"export", L"\x0395\x03BB", L"K\xD83D\xDD11"}, {}, {"export", "\xCE\x95\xCE\xBB", "K\xF0\x9F\x94\x91"}, 2},
        {{L"\x2603", L"x", L"\x2603"}, {}, {"\xE2\x98\x83", "x", "\xE2\x98\x83"}, 1},
    };
    for (const auto& row : rows) {
        std::vector<std::wstring> words = row.words;
        words.insert(words.begin(), L"korvaldc.exe");
        std::vector<wchar_t*> argv;
        for (std::wstring& word : words)
            argv.push_back(&word[0]);
        const cli::CommandLine line = cli::ReadCommandLine(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(testing::PrintToString(row.utf8));
        EXPECT_EQ(row.utf8, line.utf8Arguments);
        EXPECT_EQ(row.unconvertible, line.unconvertible);
        if (row.unconvertible == 0) {
            EXPECT_EQ(row.ansi, line.arguments);
        }
        EXPECT_EQ(row.words.size(), line.arguments.size());
    }
}

} // namespace
