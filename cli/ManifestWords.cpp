#include "cli/ManifestWords.h"

#include <windows.h>

#include "cli/OptionWords.h"
#include "cli/RecoveryWords.h"

namespace
{
// The text in the ANSI code page, without best-fit guesses; false for a
// character the code page lacks.
bool ToAnsi(std::string& text)
{
    if (text.empty())
        return true;
    const int wideLength =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wideLength <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], wideLength);
    BOOL lossy = FALSE;
    const int length =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0, nullptr, &lossy);
    if (length <= 0 || lossy)
        return false;
    std::string ansi(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, &ansi[0], length, nullptr, nullptr);
    text = ansi;
    return true;
}

// Converts each text of one entry, `key` naming the one that failed.
class EntryTexts
{
  public:
    explicit EntryTexts(manifest::Entry& entry) : m_entry(entry) {}

    bool Convert(std::string* failedKey)
    {
        m_failed = failedKey;
        manifest::Entry& e = m_entry;
        if (!Text("name", e.name) || !Optional("display", e.display) || !Optional("description", e.description) ||
            !Optional("path", e.path) || !Optional("group", e.group) || !Optional("account", e.account) ||
            !Optional("password_env", e.passwordEnv))
            return false;
        if (e.dependsOn)
            for (std::string& name : *e.dependsOn)
                if (!Text("depends_on", name))
                    return false;
        if (e.recovery && (!Optional("recovery.command", e.recovery->command) ||
                           !Optional("recovery.reboot_message", e.recovery->rebootMessage)))
            return false;
        if (e.hosted)
            for (manifest::HostedValue& value : *e.hosted)
                if (!Hosted(value))
                    return false;
        return true;
    }

  private:
    bool Text(const char* key, std::string& text)
    {
        if (ToAnsi(text))
            return true;
        *m_failed = key;
        return false;
    }
    bool Optional(const char* key, std::optional<std::string>& text) { return !text || Text(key, *text); }

    bool Hosted(manifest::HostedValue& value)
    {
        const std::string key = "hosted." + value.name;
        if (!Text(key.c_str(), value.name) || !Text(key.c_str(), value.text))
            return false;
        for (std::string& item : value.list)
            if (!Text(key.c_str(), item))
                return false;
        for (auto& sub : value.subkey)
            if (!Text(key.c_str(), sub.first) || (sub.second && !Text(key.c_str(), *sub.second)))
                return false;
        return true;
    }

    manifest::Entry& m_entry;
    std::string* m_failed = nullptr;
};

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

bool EntriesToAnsi(std::vector<manifest::Entry>& entries, manifest::Error* error)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string key;
        if (!EntryTexts(entries[i]).Convert(&key)) {
            *error = {ERROR_INVALID_PARAMETER,
                      manifest::EntryProblem(i + 1, key == "name" ? std::string() : entries[i].name, key,
                                             "has a character this system's code page lacks.")};
            return false;
        }
    }
    return true;
}
