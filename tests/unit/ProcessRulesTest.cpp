#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/hosting/ProcessRules.h"

TEST(ProcessRules, CpuListsNameTheirProcessors)
{
    const struct {
        const char* text;
        ULONGLONG mask;
        const char* shortest;
    } rows[] = {
        {"0", 0x1, "0"},         {"0-1,3", 0xb, "0-1,3"}, {" 2 - 4 , 0 ", 0x1d, "0,2-4"},
        {"3,1,2", 0xe, "1-3"},   {"1,1,1-1", 0x2, "1"},   {"63", 0x8000000000000000ULL, "63"},
        {"0-63", ~0ULL, "0-63"},
    };
    for (const auto& row : rows) {
        ULONGLONG mask = 0;
        ASSERT_TRUE(hosted::ParseAffinity(row.text, &mask)) << row.text;
        EXPECT_EQ(row.mask, mask) << row.text;
        EXPECT_EQ(row.shortest, hosted::AffinityText(mask)) << row.text;
    }
}

TEST(ProcessRules, MalformedCpuListsAreRefusedAndLeaveTheMask)
{
    for (const char* text : {"", " ", ",", "1,", ",1", "1-", "-1", "3-1", "64", "0-64", "1.5", "a", "1 2", "1--2",
                             "99999999999999999999", "all"}) {
        ULONGLONG mask = 42;
        EXPECT_FALSE(hosted::ParseAffinity(text, &mask)) << text;
        EXPECT_EQ(42u, mask) << text;
    }
    EXPECT_EQ("", hosted::AffinityText(0));
}

TEST(ProcessRules, PriorityWordsAndClassesGoBothWays)
{
    for (const hosted::PriorityName& name : hosted::PriorityNames()) {
        DWORD priorityClass = 0;
        ASSERT_TRUE(hosted::ParsePriorityWord(name.word, &priorityClass));
        EXPECT_EQ(name.priorityClass, priorityClass);
        EXPECT_STREQ(name.word, hosted::PriorityWord(name.priorityClass));
    }
    DWORD priorityClass = 0;
    EXPECT_TRUE(hosted::ParsePriorityWord("Above-Normal", &priorityClass));
    EXPECT_EQ(static_cast<DWORD>(ABOVE_NORMAL_PRIORITY_CLASS), priorityClass);
    EXPECT_FALSE(hosted::ParsePriorityWord("above normal", &priorityClass));
    EXPECT_FALSE(hosted::ParsePriorityWord("", &priorityClass));
    EXPECT_EQ(nullptr, hosted::PriorityWord(0x10));
}

TEST(ProcessRules, StopSkipWordsNameTheLaddersBits)
{
    const struct {
        const char* text;
        DWORD bits;
        std::vector<std::string> words;
    } rows[] = {
        {"none", 0, {}},
        {" None ", 0, {}},
        {"console", 1, {"console"}},
        {"window", 2, {"window"}},
        {"threads", 4, {"threads"}},
        {"terminate", 8, {"terminate"}},
        {"console,window,threads,terminate", 15, {"console", "window", "threads", "terminate"}},
        {"terminate, Console", 9, {"console", "terminate"}},
        {"threads,threads", 4, {"threads"}},
    };
    for (const auto& row : rows) {
        DWORD bits = 77;
        ASSERT_TRUE(hosted::ParseStopSkip(row.text, &bits)) << row.text;
        EXPECT_EQ(row.bits, bits) << row.text;
        EXPECT_EQ(row.words, hosted::StopSkipWords(bits)) << row.text;
    }
    for (const char* text : {"", " ", ",", "console,", ",window", "none,console", "console window", "kill", "1",
                             "console,,window", "nonex"}) {
        DWORD bits = 77;
        EXPECT_FALSE(hosted::ParseStopSkip(text, &bits)) << text;
        EXPECT_EQ(77u, bits) << text;
    }
    EXPECT_EQ((std::vector<std::string>{"window"}), hosted::StopSkipWords(0x12)) << "bits of no step are left out";
}
