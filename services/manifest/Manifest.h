#pragma once
// The services file of korvaldc export and apply:
//   {"korvald": 1, "services": [ENTRY...]}
// Pure: the text to entries (every rule checked before anything is done with
// them) and entries back to text. Texts stay as the file has them (UTF-8).
#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace manifest
{

// The words the SCM's numbers take in the file, shared with korvaldc config:
// the caller hands over its own tables, so that both read the same words.
struct Word {
    std::string word;
    DWORD value = 0;
    bool delayed = false; // a start word: the automatic start with the delayed flag
};
struct Words {
    std::vector<Word> types; // without the interactive bit
    std::vector<Word> starts;
    std::vector<Word> errors;
    DWORD maxDelayMs = 0;      // a recovery action's longest delay
    DWORD maxResetSeconds = 0; // the longest reset period
};

struct RecoveryAction {
    DWORD type = 0; // SC_ACTION_NONE, _RESTART, _REBOOT, _RUN_COMMAND
    DWORD delayMs = 0;
};

// A key left out leaves the machine's value as it is.
struct Recovery {
    std::optional<std::vector<RecoveryAction>> actions;
    std::optional<DWORD> resetSeconds;
    std::optional<std::string> command;
    std::optional<std::string> rebootMessage;
    std::optional<bool> onNonCrashFailures;
};

// One value of the host's Parameters key, by its registry name.
struct HostedValue {
    enum class Kind { Remove, Text, Number, List, Subkey };
    std::string name;
    Kind kind = Kind::Remove;
    std::string text;
    DWORD number = 0;
    std::vector<std::string> list;
    // A subkey's values ("" is its default value, "Default" in the file); no text removes one.
    std::vector<std::pair<std::string, std::optional<std::string>>> subkey;
};

struct Entry {
    std::string name;
    bool absent = false;
    std::optional<std::string> display;
    std::optional<std::string> description; // an empty text for null
    std::optional<std::string> path;
    std::optional<DWORD> type; // without the interactive bit
    std::optional<bool> interactive;
    std::optional<DWORD> start;
    bool delayed = false; // with `start`
    std::optional<DWORD> error;
    std::optional<std::string> group;
    std::optional<std::string> account;
    bool passwordEnvGiven = false;
    std::optional<std::string> passwordEnv; // given as null: none named
    std::optional<std::vector<std::string>> dependsOn;
    std::optional<Recovery> recovery;
    std::optional<std::vector<HostedValue>> hosted;
    bool harden = false; // apply hardens it; never written: export reads no such setting
};

struct Error {
    DWORD code = ERROR_SUCCESS; // ERROR_INVALID_DATA: not JSON; ERROR_INVALID_PARAMETER: a wrong entry
    std::string message;
};

// Reads the whole file; on the first problem returns false with the code and
// one line naming the entry, the key and, for text that is not JSON, the line
// and column.
bool Parse(const std::string& text, const Words& words, std::vector<Entry>* entries, Error* error);

// The file of these entries, one key a line, in the order Parse reads them.
std::string Write(const std::vector<Entry>& entries, const Words& words);

// The 1-based line and column of a byte offset of the text.
std::pair<size_t, size_t> LineAndColumn(const std::string& text, size_t offset);

// "Entry 2 (Web), key start: " and the problem: how a message names its place
// (a control character in the name or key shown as its JSON escape).
std::string EntryProblem(size_t index, const std::string& name, const std::string& key, const std::string& problem);

} // namespace manifest
