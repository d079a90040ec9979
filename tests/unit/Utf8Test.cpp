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

// The services file's texts go to the host's own settings only when the ANSI
// code page has every character; none is guessed at.
TEST(Utf8Test, Utf8BecomesAnsiOnlyWhenTheCodePageHasEveryCharacter)
{
    if (::GetACP() != 1252)
        GTEST_SKIP() << "the cases below are in the Western code page; this one is " << ::GetACP();
    const struct {
        const char* what;
        std::string utf8;
        bool fits;
        std::string ansi;
    } cases[] = {
        {"empty", "", true, ""},
        {"ASCII", "KvHosted", true, "KvHosted"},
        {"Latin",
         "\xC3\x9C"
         "berwachung",
         true,
         "\xDC"
         "berwachung"},
        {"euro sign", "\xE2\x82\xAC 5", true, "\x80 5"},
        {"Greek", "\xCE\x95\xCE\xBB", false, ""},
        {"emoji", "a\xF0\x9F\x94\x91", false, ""},
        // Best fit would make this "a": refused instead.
        {"a with ring below", "\xE1\xB8\x81", false, ""},
        {"not UTF-8", "caf\xE9", false, ""},
    };
    for (const auto& c : cases) {
        std::string ansi = "left over";
        EXPECT_EQ(c.fits, base::Utf8ToAnsi(c.utf8, &ansi)) << c.what;
        if (c.fits) {
            EXPECT_EQ(c.ansi, ansi) << c.what;
        }
    }
}

// As Windows compares the names of variables and files: ordinal, without
// regard to case, in every script; never by the letters' look.
TEST(Utf8Test, NamesAreTheSameWithoutRegardToCase)
{
    const struct {
        const char* what;
        std::string a, b;
        bool same;
    } cases[] = {
        {"both empty", "", "", true},
        {"ASCII, other case", "Path", "PATH", true},
        {"ASCII, other name", "PATH", "PATHEXT", false},
        {"Greek, other case", "\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92", true},
        {"Greek, other letter", "\xCE\xB1", "\xCE\xB2", false},
        {"emoji, the same", "a\xF0\x9F\x94\x91", "A\xF0\x9F\x94\x91", true},
        {"emoji, another", "\xF0\x9F\x94\x91", "\xF0\x9F\x94\x92", false},
        // A letter and its look-alike in another script are not the same.
        {"Latin A against Greek Alpha", "A", "\xCE\x91", false},
        {"a with ring below against a", "\xE1\xB8\x81", "a", false},
        {"paths", "C:\\Logs\\Out.log", "c:\\logs\\OUT.LOG", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.same, base::SameName(c.a, c.b)) << c.what;
        EXPECT_EQ(c.same, base::SameName(c.b, c.a)) << c.what;
    }
}

} // namespace
