// The password holder: a password taken from the command line lands in one
// buffer, taken once, and every buffer that held it is wiped before it is
// freed; the caller's copy is wiped too.
#include <gtest/gtest.h>

#include <algorithm>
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
using WatchedSecret = BasicSecret<RecordingAllocator<char>>;

class SecretTest : public ::testing::TestWithParam<std::string>
{
  protected:
    void SetUp() override
    {
        g_allocations = 0;
        g_freed.clear();
    }
};

TEST_P(SecretTest, TakeCopiesOnceAndLeavesNoUnwipedBuffer)
{
    std::string caller = GetParam();
    {
        WatchedSecret secret = WatchedSecret::Take(&caller[0]);
        EXPECT_STREQ(GetParam().c_str(), secret.get());
        EXPECT_EQ(GetParam().empty(), secret.IsEmpty());
        // Moved on as a caller would: the buffer goes with it, never copied.
        WatchedSecret moved = std::move(secret);
        EXPECT_STREQ(GetParam().c_str(), moved.get());
        EXPECT_STREQ("", secret.get());
    }
    EXPECT_EQ(1u, g_allocations) << "the password was copied into more than one buffer";
    ASSERT_EQ(g_allocations, g_freed.size());
    for (const Freed& freed : g_freed)
        EXPECT_TRUE(freed.wiped) << "a buffer of " << freed.size << " bytes was freed with the password in it";
    EXPECT_EQ(std::string(GetParam().size(), '\0'), caller) << "the caller's copy was not wiped";
}

INSTANTIATE_TEST_SUITE_P(Passwords, SecretTest,
                         ::testing::Values(std::string(), std::string("x"), std::string("hunter2"),
                                           std::string(300, 'p')));

TEST(SecretTakeTest, NoTextIsAnEmptyPassword)
{
    g_allocations = 0;
    g_freed.clear();
    {
        const WatchedSecret secret = WatchedSecret::Take(nullptr);
        EXPECT_TRUE(secret.IsEmpty());
        EXPECT_STREQ("", secret.get());
    }
    EXPECT_EQ(1u, g_allocations);
}
} // namespace
