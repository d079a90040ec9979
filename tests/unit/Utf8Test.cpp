// The text conversions korvaldc's output rests on: UTF-16 and UTF-8 into one
// another without loss (outside the Basic Multilingual Plane too), and text of
// the ANSI code page into UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/Utf8.h"

namespace
{

TEST(Utf8Test, WideAndUtf8AreTheSameText)
{
    const struct {
        const char* what;
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {"empty", L"", ""},
        {"ASCII", L"Display name: Kv", "Display name: Kv"},
        {"line ends and tabs", L"a\tb\r\n", "a\tb\r\n"},
        {"Latin", L"caf\x00E9", "caf\xC3\xA9"},
        {"Greek", L"\x03A5\x03C0\x03B7\x03C1\x03B5\x03C3\x03AF\x03B1",
         "\xCE\xA5\xCF\x80\xCE\xB7\xCF\x81\xCE\xB5\xCF\x83\xCE\xAF\xCE\xB1"},
        {"CJK", L"\x670D\x52A1", "\xE6\x9C\x8D\xE5\x8A\xA1"},
        {"surrogate pair", L"\xD83D\xDD11", "\xF0\x9F\x94\x91"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.utf8, base::WideToUtf8(c.wide)) << c.what;
        EXPECT_EQ(c.wide, base::Utf8ToWide(c.utf8)) << c.what;
    }
}

// What korvaldc itself produced is valid; anything else is shown, not dropped.
TEST(Utf8Test, MalformedUtf8BecomesReplacementCharacters)
{
    const std::wstring shown = base::Utf8ToWide("a\xFF"
                                                "b");
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ(L'a', shown[0]);
    EXPECT_EQ(L'\xFFFD', shown[1]);
    EXPECT_EQ(L'b', shown[2]);
}

TEST(Utf8Test, AnsiTextBecomesUtf8)
{
    EXPECT_EQ("plain", base::AnsiToUtf8("plain"));
    EXPECT_EQ("", base::AnsiToUtf8(""));
    // The Western code page, which the tests' Wine prefix (English locale) uses.
    if (::GetACP() != 1252)
        GTEST_SKIP() << "code page " << ::GetACP();
    EXPECT_EQ("caf\xC3\xA9", base::AnsiToUtf8("caf\xE9"));
    EXPECT_EQ("\xE2\x82\xAC 5", base::AnsiToUtf8("\x80 5"));
}

} // namespace
