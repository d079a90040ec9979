// The hooks' names as stored under the Parameters key: one of the pairs in any
// case, and nothing the registry would take for another key.
#include <gtest/gtest.h>

#include <string>

#include "services/hosting/HookNames.h"

namespace
{

TEST(HookNamesTest, AStoredNameIsFoundOnlyWhereTheHostReadsIt)
{
    const struct {
        const char* stored;
        const char* found; // the pair's text; null: none
    } rows[] = {
        {"AppEvents\\Start\\Pre", "Start/Pre"},
        {"appevents\\EXIT\\post", "Exit/Post"},
        {"AppEvents\\Power\\Resume", "Power/Resume"},
        {"AppEvents\\Stop\\Post", nullptr}, // no such pair
        {"AppEvents/Start/Pre", nullptr},   // the word's separator, not the registry's
        {"Start\\Pre", nullptr},
        {"AppEvents\\Start\\Pre\\", nullptr},
        {"AppEvents\\\\Start\\Pre", nullptr},
        {"AppEvents", nullptr},
        // A character a linguistic comparison ignores (the soft hyphen) names
        // another key to the registry: not the host's.
        {"AppEvents\\Sta\xADrt\\Pre", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        const hosted::HookName* name = hosted::FindHookValue(row.stored);
        ASSERT_EQ(row.found != nullptr, name != nullptr);
        EXPECT_EQ(row.found != nullptr, hosted::IsHookValueName(row.stored));
        if (name) {
            EXPECT_EQ(row.found, hosted::HookText(*name));
        }
    }
    EXPECT_EQ(nullptr, hosted::FindHookValue(std::string("AppEvents\\Start\\Pre\0", 20)))
        << "a name with a NUL in it is another name";
    EXPECT_EQ(nullptr, hosted::FindHook("Sta\xADrt/Pre"));
}

TEST(HookNamesTest, EachPairIsStoredUnderItsEventAndAction)
{
    for (const hosted::HookName& name : hosted::HookNames()) {
        const std::string stored = hosted::HookValueName(name);
        EXPECT_EQ(std::string("AppEvents\\") + name.event + "\\" + name.action, stored);
        EXPECT_EQ(&name, hosted::FindHookValue(stored));
        EXPECT_EQ(&name, hosted::FindHook(hosted::HookText(name)));
    }
}

} // namespace
