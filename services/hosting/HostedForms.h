#pragma once
// What each form of a hosted value does wherever it is read, written, taken
// from korvaldc's words or shown: one descriptor per form, which each row of
// the hosted table points to, so that no layer switches over the forms.
#include <windows.h>

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace hosted
{

struct Value;
struct Settings;

struct Form {
    // The value's text form in `settings`, and its parse into them (false,
    // nothing changed, for a text that is none of the value's).
    std::string (*textOf)(const Value& value, const Settings& settings);
    bool (*setText)(const Value& value, const std::string& text, Settings* settings);
    // A stored string the host reads in this form: true when it is usable,
    // put into `settings`; false with the problem's end ("is not ...; ...").
    // Null: the text as stored (expanded where the host expands it).
    bool (*readText)(const Value& value, const std::string& stored, Settings* settings, std::string* problem);
    // Whether the host expands a list's entries as it reads them (an
    // environment's are expanded as they are set, one after another).
    bool entriesExpanded;
    // Whether a value stored with `type` (a string's `text`, a REG_DWORD's
    // `number`, a REG_MULTI_SZ's `list`) is one the host uses, beyond its
    // kind: false with what the row takes ("takes ...").
    bool (*checkStored)(const Value& row, DWORD type, const std::string& text, DWORD number,
                        const std::vector<std::string>& list, std::string* takes);
    // korvaldc set: the change's text for the field's one word; false with
    // the problem when the word is none the value takes.
    bool (*word)(const Value& value, const std::string& field, const std::string& word, std::string* text,
                 std::string* problem);
    // korvaldc set: a list's words, each one entry; false with the problem
    // when one is none the value takes. One empty word removes the list.
    bool (*entries)(const Value& value, const std::string& field, const std::vector<std::string>& words,
                    std::string* problem);
    // What set's usage shows after the word.
    std::string (*usage)(const Value& value);
    // Whether set's empty text removes the value, so that its default applies
    // (a form with a word of its own for that has none).
    bool (*emptyRemoves)(const Value& value);
    // korvaldc config: the value as its text line shows it, and in --json.
    std::string (*shown)(const Value& value, const Settings& settings);
    nlohmann::ordered_json (*json)(const Value& value, const Settings& settings);
};

namespace forms
{
extern const Form Plain;       // the kind's own text form
extern const Form Switch;      // a number, 0 off and any other on; set's on|off, shown as on or off
extern const Form Priority;    // a priority class, whose text form is its word ("above-normal")
extern const Form Affinity;    // a CPU list ("0-1,3"); empty: all processors
extern const Form StopSkip;    // kSkip* bits; set's none or step words joined by commas
extern const Form Size;        // a number with a high DWORD of its own (`high`): up to 2^64-1
extern const Form Environment; // NAME=VALUE entries
extern const Form RotateAt;    // "hourly" or "daily" (RotationRules); empty: never
} // namespace forms

// "a, b or c" with `last` before the last word; "a|b|c" with "|" for both.
std::string Listed(const std::vector<std::string>& words, const char* between, const char* last);

// A value's text form as config --json and korvaldc's words give it: an exit action in lower case.
std::string WordText(const Value& value, const Settings& settings);

} // namespace hosted
