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

// One value of the host's Parameters key, or of a subkey of it, by its
// registry name. The file's forms: a text, a number (REG_DWORD), an array of
// texts (REG_MULTI_SZ), null (removed), an object (a subkey, its own values in
// the same forms), and the typed forms, objects of one "$" key each, for what
// those cannot say: {"$sz": TEXT}, {"$expand_sz": TEXT}, {"$qword": NUMBER},
// {"$binary": HEX} (with "$type": N for another registry type), and
// {"$value": FORM, "$subkey": OBJECT} for a value and a subkey of one name.
// A name beginning with "$" is written with a second one, so that no subkey
// reads as a typed form.
struct HostedValue {
    enum class Kind { Remove, Text, Number, List, Typed, Subkey };
    std::string name;
    Kind kind = Kind::Remove;
    std::string text; // a Text, or a Typed string's
    DWORD number = 0;
    std::vector<std::string> list;
    // A Typed value's registry type, and the bytes of one that is no string.
    // Values read from the machine carry the type they are stored with.
    DWORD type = REG_NONE;
    std::string data;
    // A Subkey's values and subkeys ("" is its default value, "Default" in the
    // file); a Remove among them removes one. The values it does not name stay.
    std::vector<HostedValue> subkey;
    // A Subkey that shares its name with a value: that value (one, or none).
    std::vector<HostedValue> sameName;
};

// The service's own settings are the catalogue's (settings::Wanted).
struct Entry : settings::Wanted {
    std::string name;
    bool absent = false;
    // Without the `path` setting, the service is run by Korvald's host; with
    // it, the values are the Parameters key of the program the path names.
    std::optional<std::vector<HostedValue>> hosted;
    // Started (true) or stopped (false) to match; absent leaves it as it is.
    std::optional<bool> running;
    bool harden = false; // apply hardens it; never written: export reads no such setting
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
