// The password holder: a password taken from standard input (UTF-8, with or
// without a byte-order mark) lands in one buffer as UTF-16, taken once, and
// every buffer that held it is wiped before it is freed; the caller's copy is
// wiped too, and bytes that are not UTF-8 are refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "services/scm/Secret.h"

namespace
{
struct Freed {
    size_t size;
    bool wiped;
};
size_t g_allocations = 0;
std::vector<Freed> g_freed;

// Counts each allocation and notes, as each buffer is handed back, whether
// anything but zeros was left in it.
template <typename T> struct RecordingAllocator {
    using value_type = T;
    RecordingAllocator() = default;
    template <typename U> RecordingAllocator(const RecordingAllocator<U>&) {}
    T* allocate(size_t count)
    {
        ++g_allocations;
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* data, size_t count)
    {
        const char* bytes = reinterpret_cast<const char*>(data);
        const bool wiped = std::all_of(bytes, bytes + count * sizeof(T), [](char c) { return c == '\0'; });
        g_freed.push_back({count, wiped});
        std::allocator<T>().deallocate(data, count);
    }
    template <typename U> bool operator==(const RecordingAllocator<U>&) const { return true; }
    template <typename U> bool operator!=(const RecordingAllocator<U>&) const { return false; }
};
using WatchedSecret = scm::BasicSecret<RecordingAllocator<wchar_t>>;

struct PasswordCase {
    const char* what;
    std::string utf8;      // as read from standard input
    std::wstring expected; // what the SCM is handed
};

void PrintTo(const PasswordCase& c, std::ostream* out)
{
    *out << c.what;
}

class SecretTest : public ::testing::TestWithParam<PasswordCase>
{
  protected:
    void SetUp() override
    {
        g_allocations = 0;
        g_freed.clear();
    }
};

TEST_P(SecretTest, TakeDecodesOnceAndLeavesNoUnwipedBuffer)
{
    const PasswordCase& c = GetParam();
    std::string caller = c.utf8;
    {
        WatchedSecret secret;
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), WatchedSecret::Take(&caller[0], &secret));
        EXPECT_EQ(c.expected, std::wstring(secret.get()));
        EXPECT_EQ(c.expected.empty(), secret.IsEmpty());
        // Moved on as a caller would: the buffer goes with it, never copied.
        WatchedSecret moved = std::move(secret);
        EXPECT_EQ(c.expected, std::wstring(moved.get()));
        EXPECT_STREQ(L"", secret.get());
    }
    EXPECT_EQ(1u, g_allocations) << "the password was copied into more than one buffer";
    ASSERT_EQ(g_allocations, g_freed.size());
    for (const Freed& freed : g_freed)
        EXPECT_TRUE(freed.wiped) << "a buffer of " << freed.size << " units was freed with the password in it";
    EXPECT_EQ(std::string(c.utf8.size(), '\0'), caller) << "the caller's copy was not wiped";
}

INSTANTIATE_TEST_SUITE_P(Passwords, SecretTest,
                         ::testing::Values(PasswordCase{"empty", "", L""}, PasswordCase{"one letter", "x", L"x"},
                                           PasswordCase{"ASCII", "hunter2", L"hunter2"},
                                           PasswordCase{"long", std::string(300, 'p'), std::wstring(300, L'p')},
                                           PasswordCase{"Greek",
                                                        "\xCE\xBA\xCF\x89\xCE\xB4\xCE\xB9\xCE\xBA\xCF\x8C\xCF\x82",
                                                        L"\x03BA\x03C9\x03B4\x03B9\x03BA\x03CC\x03C2"},
                                           PasswordCase{"CJK", "\xE5\xAF\x86\xE7\xA0\x81", L"\x5BC6\x7801"},
                                           // Outside the Basic Multilingual Plane: a surrogate pair.
                                           PasswordCase{"emoji", "a\xF0\x9F\x94\x91", L"a\xD83D\xDD11"},
                                           PasswordCase{"byte-order mark", "\xEF\xBB\xBFp\xC3\xA4ss", L"p\x00E4ss"},
                                           PasswordCase{"byte-order mark alone", "\xEF\xBB\xBF", L""},
                                           // Only a leading mark is one: a later U+FEFF is the password's own.
                                           PasswordCase{"second mark kept", "\xEF\xBB\xBF\xEF\xBB\xBFx", L"\xFEFFx"},
                                           PasswordCase{"e acute, two bytes", "\xC3\xA9", L"\x00E9"}));

// Bytes that are no UTF-8 are refused: nothing is guessed, nothing kept, and
// the caller's copy is wiped all the same.
TEST(SecretTakeTest, BytesThatAreNotUtf8AreRefused)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a Western code page letter", "caf\xE9"},      {"a lone continuation byte", "\x80"},
        {"a sequence cut short", "ab\xE5\xAF"},         {"an overlong slash", "\xC0\xAF"},
        {"an encoded surrogate", "\xED\xA0\x80"},       {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"a mark then a bad byte", "\xEF\xBB\xBF\xFF"},
    };
    for (const auto& c : cases) {
        g_allocations = 0;
        g_freed.clear();
        std::string caller = c.bytes;
        {
            WatchedSecret secret;
            EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), WatchedSecret::Take(&caller[0], &secret))
                << c.what;
            EXPECT_TRUE(secret.IsEmpty()) << c.what;
            EXPECT_STREQ(L"", secret.get()) << c.what;
        }
        for (const Freed& freed : g_freed)
            EXPECT_TRUE(freed.wiped) << c.what;
        EXPECT_EQ(std::string(c.bytes.size(), '\0'), caller) << c.what << ": the caller's copy was not wiped";
    }
}

TEST(SecretTakeTest, NoTextIsAnEmptyPassword)
{
    g_allocations = 0;
    g_freed.clear();
    {
        WatchedSecret secret;
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), WatchedSecret::Take(nullptr, &secret));
        EXPECT_TRUE(secret.IsEmpty());
        EXPECT_STREQ(L"", secret.get());
    }
    EXPECT_EQ(1u, g_allocations);
}
} // namespace
