// korvaldc's table of verbs: every row can run, and the usage texts it gives.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/Usage.h"
#include "cli/VerbTable.h"

namespace
{

TEST(VerbTable, EveryVerbIsFoundByItsWordAndCanRun)
{
    std::set<std::string> words;
    for (const VerbEntry& row : Verbs()) {
        SCOPED_TRACE(row.word);
        EXPECT_TRUE(words.insert(row.word).second) << "a word twice";
        EXPECT_EQ(&row, FindVerb(row.word));
        EXPECT_TRUE(IsVerb(row.word));
        EXPECT_TRUE(row.takeWords || row.addOptions) << "nothing runs it";
        const std::string more = row.moreDetails ? row.moreDetails() : "";
        EXPECT_EQ(std::string("Usage: ") + row.synopsis + "\n" + row.details + more + "\n", VerbUsage(row.word));
    }
    for (const char* word : {"", "stop|pause|continue", "Install", "frobnicate"}) {
        EXPECT_EQ(nullptr, FindVerb(word)) << word;
        EXPECT_FALSE(IsVerb(word)) << word;
        EXPECT_EQ(GeneralUsage(), VerbUsage(word)) << word;
    }
}

TEST(VerbTable, TheGeneralUsageShowsEachSynopsisOnce)
{
    const std::string usage = GeneralUsage();
    std::set<std::string> seen;
    for (const VerbEntry& row : Verbs()) {
        SCOPED_TRACE(row.word);
        const std::string line = std::string("\n  ") + row.synopsis + "\n";
        const size_t first = usage.find(line);
        ASSERT_NE(std::string::npos, first);
        EXPECT_EQ(std::string::npos, usage.find(line, first + 1));
        // Rows that share a synopsis sit together, so that it is shown once.
        if (!seen.insert(row.synopsis).second) {
            EXPECT_EQ(row.synopsis, (&row - 1)->synopsis);
        }
    }
    EXPECT_EQ(VerbUsage("stop"), VerbUsage("continue"));
}

} // namespace
