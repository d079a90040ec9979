// The handle owners: each closes what it holds exactly once, on every way a
// handle leaves it, knows its own "none", and never closes a predefined key.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "base/GuardCallback.h"
#include "base/UniqueHandle.h"

namespace
{
std::vector<HANDLE> g_closed;
void RecordClose(HANDLE handle)
{
    g_closed.push_back(handle);
}
std::vector<HKEY> g_closedKeys;
void RecordKeyClose(HKEY key)
{
    g_closedKeys.push_back(key);
}

using NullOwner = base::UniqueHandle<base::HandleTraits<HANDLE, RecordClose>>;
using InvalidValueOwner =
    base::UniqueHandle<base::HandleTraits<HANDLE, RecordClose, base::InvalidHandleValueIsInvalid>>;
using KeyOwner = base::UniqueHandle<base::RegKeyTraits<RecordKeyClose>>;

HANDLE Fake(ULONG_PTR value)
{
    return reinterpret_cast<HANDLE>(value);
}

class UniqueHandleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_closed.clear();
        g_closedKeys.clear();
    }
};

// What each kind takes for "none": it is neither closed nor true.
TEST_F(UniqueHandleTest, EachKindClosesAllButItsOwnNone)
{
    const struct {
        const char* name;
        bool invalidValueKind;
        HANDLE held;
        bool owned;
    } cases[] = {
        {"null kind, a handle", false, Fake(0x44), true},
        {"null kind, null", false, nullptr, false},
        {"null kind, INVALID_HANDLE_VALUE", false, INVALID_HANDLE_VALUE, true},
        {"file kind, a handle", true, Fake(0x44), true},
        {"file kind, INVALID_HANDLE_VALUE", true, INVALID_HANDLE_VALUE, false},
        {"file kind, null", true, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_closed.clear();
        bool truth = false;
        if (c.invalidValueKind) {
            const InvalidValueOwner owner(c.held);
            truth = static_cast<bool>(owner);
        } else {
            const NullOwner owner(c.held);
            truth = static_cast<bool>(owner);
        }
        EXPECT_EQ(c.owned, truth);
        EXPECT_EQ(c.owned ? std::vector<HANDLE>{c.held} : std::vector<HANDLE>{}, g_closed);
    }
}

TEST_F(UniqueHandleTest, ResetMoveReleaseAndPutCloseEachHandleOnce)
{
    {
        NullOwner first(Fake(1));
        first.reset(Fake(2)); // closes 1
        NullOwner second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(Fake(2), second.get());
        NullOwner third(Fake(3));
        third = std::move(second); // closes 3
        EXPECT_EQ((std::vector<HANDLE>{Fake(1), Fake(3)}), g_closed);

        NullOwner released(Fake(4));
        EXPECT_EQ(Fake(4), released.release());
        EXPECT_FALSE(released);

        InvalidValueOwner out(Fake(5));
        HANDLE* slot = out.put(); // closes 5
        EXPECT_EQ(INVALID_HANDLE_VALUE, *slot);
        *slot = Fake(6);
        EXPECT_EQ((std::vector<HANDLE>{Fake(1), Fake(3), Fake(5)}), g_closed);
    } // closes 6, then 2
    EXPECT_EQ((std::vector<HANDLE>{Fake(1), Fake(3), Fake(5), Fake(6), Fake(2)}), g_closed);
}

TEST_F(UniqueHandleTest, PredefinedKeysAreNeverClosed)
{
    const struct {
        HKEY key;
        bool closed;
    } cases[] = {
        {HKEY_CLASSES_ROOT, false},
        {HKEY_CURRENT_USER, false},
        {HKEY_LOCAL_MACHINE, false},
        {HKEY_USERS, false},
        {HKEY_PERFORMANCE_DATA, false},
        {HKEY_CURRENT_CONFIG, false},
        {HKEY_DYN_DATA, false},
        {reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234)), true},
        {reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x7FFFFFFC)), true},
        {reinterpret_cast<HKEY>(reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT) + 0x100), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(c.key));
        g_closedKeys.clear();
        EXPECT_EQ(!c.closed, base::IsPredefinedKey(c.key));
        {
            const KeyOwner owner(c.key);
        }
        EXPECT_EQ(c.closed ? std::vector<HKEY>{c.key} : std::vector<HKEY>{}, g_closedKeys);
    }
}

// The real kinds against the system: a closed event is gone.
TEST_F(UniqueHandleTest, KernelHandleClosesARealEvent)
{
    HANDLE raw = nullptr;
    {
        const base::KernelHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event);
        raw = event.get();
        DWORD flags = 0;
        EXPECT_TRUE(::GetHandleInformation(raw, &flags));
    }
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(raw, &flags));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), ::GetLastError());

    const base::FileHandle missing(
        ::CreateFileA("Z:\\no such folder\\no such file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
}

TEST_F(UniqueHandleTest, GuardCallbackStopsEveryExceptionAndSaysWhetherTheBodyEnded)
{
    int ran = 0;
    EXPECT_TRUE(base::GuardCallback([&] { ++ran; }));
    EXPECT_FALSE(base::GuardCallback([&] {
        ++ran;
        throw std::runtime_error("stopped");
    }));
    EXPECT_FALSE(base::GuardCallback([&] {
        ++ran;
        throw 42;
    }));
    EXPECT_EQ(3, ran);
}

} // namespace
