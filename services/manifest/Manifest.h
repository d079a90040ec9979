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

#include "services/settings/Catalogue.h"

namespace manifest
{

using settings::Recovery;
using settings::RecoveryAction;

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

// The service's own settings are the catalogue's (settings::Wanted).
struct Entry : settings::Wanted {
    std::string name;
    bool absent = false;
    std::optional<std::vector<HostedValue>> hosted;
};

struct Error {
    DWORD code = ERROR_SUCCESS; // ERROR_INVALID_DATA: not JSON; ERROR_INVALID_PARAMETER: a wrong entry
    std::string message;
};

// Reads the whole file; on the first problem returns false with the code and
// one line naming the entry, the key and, for text that is not JSON, the line
// and column.
bool Parse(const std::string& text, std::vector<Entry>* entries, Error* error);

// The file of these entries, one key a line, in the order Parse reads them.
std::string Write(const std::vector<Entry>& entries);

// The 1-based line and column of a byte offset of the text.
std::pair<size_t, size_t> LineAndColumn(const std::string& text, size_t offset);

// "Entry 2 (Web), key start: " and the problem: how a message names its place
// (a control character in the name or key shown as its JSON escape).
std::string EntryProblem(size_t index, const std::string& name, const std::string& key, const std::string& problem);

} // namespace manifest
