#include "cli/ManifestWords.h"

#include <windows.h>

#include "cli/OptionWords.h"
#include "cli/RecoveryWords.h"

namespace
{
std::vector<manifest::Word> WordsOf(const std::vector<std::string>& words, bool (*value)(const std::string&, DWORD&))
{
    std::vector<manifest::Word> table;
    for (const std::string& word : words) {
        manifest::Word row;
        row.word = word;
        value(word, row.value);
        table.push_back(row);
    }
    return table;
}
} // namespace

const manifest::Words& FileWords()
{
    static const manifest::Words words = [] {
        manifest::Words table;
        table.types = WordsOf(ServiceTypeWords(), [](const std::string& word, DWORD& type) {
            return ServiceTypeFromWord(word, false, type);
        });
        for (const std::string& word : StartWords()) {
            StartChoice choice;
            StartFromWord(word, choice);
            table.starts.push_back({word, choice.startType, choice.delayed});
        }
        table.errors = WordsOf(ErrorControlWords(), ErrorControlFromWord);
        table.maxDelayMs = kMaxRecoveryDelayMs;
        table.maxResetSeconds = kMaxResetSeconds;
        return table;
    }();
    return words;
}
