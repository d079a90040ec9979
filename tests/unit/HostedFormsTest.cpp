// The forms of the host's values as one rule across the layers: what set's
// usage offers, set takes; what set makes of it, and each value's default, is
// a value the host reads back the same and the services file's check accepts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/HostedWords.h"
#include "services/hosting/HostedSettings.h"

namespace
{

// The words a usage offers as they are ("on", "none", "console,window"),
// leaving out what stands for the user's own text ("MS", "LIST (...)").
std::vector<std::string> OfferedWords(const std::string& usage)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at <= usage.size()) {
        const size_t end = std::min(usage.find('|', at), usage.size());
        const std::string word = usage.substr(at, end - at);
        if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz-,") == std::string::npos)
            words.push_back(word);
        at = end + 1;
    }
    return words;
}

// Whether the value in `settings` passes the stored-value check when written with the row's type.
bool StoredIsUsed(const hosted::Value& value, const hosted::Settings& settings, std::string* takes)
{
    std::string text;
    DWORD number = 0;
    std::vector<std::string> list;
    switch (value.kind()) {
    case hosted::Kind::Number: number = settings.*std::get<DWORD hosted::Settings::*>(value.field); break;
    case hosted::Kind::List:
        list = settings.*std::get<std::vector<std::string> hosted::Settings::*>(value.field);
        break;
    default: text = hosted::TextOf(value, settings);
    }
    return hosted::CheckStoredValue(value, value.type, text, number, list, takes);
}

TEST(HostedForms, EveryWordTheUsageOffersIsTakenAndStoredAsTheHostReadsIt)
{
    std::vector<std::string> offered;
    for (const hosted::Value& value : hosted::Values()) {
        if (!value.word || value.words != hosted::Words::One)
            continue;
        for (const std::string& word : OfferedWords(value.form->usage(value))) {
            SCOPED_TRACE(std::string(value.word) + " " + word);
            offered.push_back(std::string(value.word) + " " + word);
            hosted::SettingsChange change;
            std::string problem;
            ASSERT_TRUE(ParseHostedField(value.word, {word}, change, problem)) << problem;
            const std::string* text = change.Find(value.name);
            ASSERT_NE(nullptr, text);
            if (text->empty())
                continue; // removes the value ("all", "never"): its default stands
            hosted::Settings parsed;
            ASSERT_TRUE(hosted::SetText(value, *text, &parsed));
            EXPECT_EQ(*text, hosted::TextOf(value, parsed)) << "kept in the spelling the host writes";
            std::string takes;
            EXPECT_TRUE(StoredIsUsed(value, parsed, &takes)) << takes;
        }
    }
    // The usage's words were found, of each form that has words of its own.
    for (const char* word : {"exit restart", "priority above-normal", "kill-tree off", "stop-skip none",
                             "stop-skip console,window,threads,terminate", "affinity all", "rotate-at never"})
        EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), word)) << word;
}

TEST(HostedForms, EachDefaultIsAValueOfItsOwnForm)
{
    const hosted::Settings defaults;
    for (const hosted::Value& value : hosted::Values()) {
        SCOPED_TRACE(value.name);
        const std::string text = hosted::TextOf(value, defaults);
        EXPECT_EQ(value.defaultText, text) << "a default is written in the form's own spelling";
        hosted::Settings parsed;
        ASSERT_TRUE(hosted::SetText(value, text, &parsed));
        EXPECT_EQ(text, hosted::TextOf(value, parsed));
        std::string takes;
        // A required value has no default: it must be given.
        EXPECT_EQ(!value.required, StoredIsUsed(value, defaults, &takes)) << takes;
    }
}

} // namespace
