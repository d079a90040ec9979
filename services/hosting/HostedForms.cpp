#include "services/hosting/HostedForms.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

#include "base/AsciiCase.h"
#include "base/Utf8.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/ProcessRules.h"
#include "services/hosting/RotationRules.h"

namespace hosted
{
namespace
{
using Json = nlohmann::ordered_json;

std::string& TextField(const Value& value, Settings* settings)
{
    return settings->*std::get<std::string Settings::*>(value.field);
}

const std::string& TextField(const Value& value, const Settings& settings)
{
    return settings.*std::get<std::string Settings::*>(value.field);
}

DWORD& NumberField(const Value& value, Settings* settings)
{
    return settings->*std::get<DWORD Settings::*>(value.field);
}

DWORD NumberField(const Value& value, const Settings& settings)
{
    return settings.*std::get<DWORD Settings::*>(value.field);
}

const std::vector<std::string>& ListField(const Value& value, const Settings& settings)
{
    return settings.*std::get<std::vector<std::string> Settings::*>(value.field);
}

bool Refuse(const std::string& text, std::string* problem)
{
    *problem = text;
    return false;
}

bool IsString(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// An exit action's words: its names in lower case.
std::vector<std::string> ChoiceWords(const Value& value)
{
    std::vector<std::string> words;
    for (const std::string& name : ChoiceNames(value))
        words.push_back(base::LowerAscii(name));
    return words;
}

std::vector<std::string> PriorityWords()
{
    std::vector<std::string> words;
    for (const PriorityName& name : PriorityNames())
        words.push_back(name.word);
    return words;
}

std::vector<std::string> StopStepWords()
{
    std::vector<std::string> words;
    for (const StopStep& step : StopSteps())
        words.push_back(step.word);
    return words;
}

const char kOn[] = "on";
const char kOff[] = "off";

// The kind's own text form: a text as it is, a number in decimal, a list one
// entry a line, an exit action by its name.
std::string KindTextOf(const Value& value, const Settings& settings)
{
    switch (value.kind()) {
    case Kind::Text: return TextField(value, settings);
    case Kind::Number: return std::to_string(NumberField(value, settings));
    case Kind::List: {
        std::string text;
        for (const std::string& entry : ListField(value, settings))
            text += (text.empty() ? "" : "\n") + entry;
        return text;
    }
    case Kind::Choice: return ExitActionName(settings.*std::get<ExitAction Settings::*>(value.field));
    }
    return std::string();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> entries;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (end > at)
            entries.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return entries;
}

bool SetKindText(const Value& value, const std::string& text, Settings* settings)
{
    switch (value.kind()) {
    case Kind::Text: TextField(value, settings) = text; return true;
    case Kind::Number: return ParseNumber(text, &NumberField(value, settings));
    case Kind::List: settings->*std::get<std::vector<std::string> Settings::*>(value.field) = Lines(text); return true;
    case Kind::Choice: return ParseExitAction(text, &(settings->*std::get<ExitAction Settings::*>(value.field)));
    }
    return false;
}

// Whether a stored value is of the row's kind (and a required text is not
// empty, an exit action one of them): what every form asks first.
bool CheckKind(const Value& row, DWORD type, const std::string& text, DWORD, const std::vector<std::string>&,
               std::string* takes)
{
    Settings parsed;
    switch (row.kind()) {
    case Kind::Text:
        if (!IsString(type))
            *takes = "takes a text: the host reads a string value here.";
        else if (row.required && text.empty())
            *takes = std::string("cannot be empty: it holds ") + row.what + ".";
        else
            return true;
        return false;
    case Kind::Number:
        if (type == REG_DWORD)
            return true;
        *takes = "takes a whole number: the host reads a REG_DWORD here.";
        return false;
    case Kind::List:
        if (type == REG_MULTI_SZ || IsString(type))
            return true;
        *takes = "takes an array of texts.";
        return false;
    case Kind::Choice:
        if (IsString(type) && (text.empty() || SetText(row, text, &parsed)))
            return true;
        *takes = "takes " + Listed(ChoiceNames(row), ", ", " or ") + ".";
        return false;
    }
    return false;
}

// The field's one word as the kind takes it.
bool KindWord(const Value& value, const std::string& field, const std::string& word, std::string* text,
              std::string* problem)
{
    switch (value.kind()) {
    case Kind::Text:
    case Kind::List:
        // Without a program there is nothing to host: only the others fall back to a default.
        if (value.required && word.empty())
            return Refuse(field + " takes " + value.what + "; it cannot be empty.", problem);
        *text = word;
        return true;
    case Kind::Number: {
        DWORD number = 0;
        if (!ParseNumber(word, &number))
            return Refuse(field + " takes a whole number of " + value.unit + " from 0 to 4294967295.", problem);
        *text = std::to_string(number);
        return true;
    }
    case Kind::Choice: {
        const std::vector<std::string> words = ChoiceWords(value);
        for (size_t i = 0; i < words.size(); ++i) {
            if (word == words[i]) {
                *text = ChoiceNames(value)[i];
                return true;
            }
        }
        return Refuse(field + " takes " + Listed(words, ", ", " or ") + ".", problem);
    }
    }
    return false;
}

bool AnyEntries(const Value&, const std::string&, const std::vector<std::string>&, std::string*)
{
    return true;
}

std::string KindUsage(const Value& value)
{
    return value.kind() == Kind::Choice ? Listed(ChoiceWords(value), "|", "|") : value.usage;
}

std::string OwnUsage(const Value& value)
{
    return value.usage;
}

bool EmptyTextRemoves(const Value& value)
{
    return (value.kind() == Kind::Text || value.kind() == Kind::List) && !value.required;
}

bool NeverRemoves(const Value&)
{
    return false;
}

// An empty text or a zero by what it stands for, else the number with the words around it.
std::string KindShown(const Value& value, const Settings& settings)
{
    const std::string text = WordText(value, settings);
    const bool nothing = text.empty() || (value.kind() == Kind::Number && text == "0");
    if (nothing && value.shownEmpty)
        return value.shownEmpty;
    return value.shownBefore + text + value.shownAfter;
}

// A text or word as a string (UTF-8), a number as a number, a list as an array.
Json KindJson(const Value& value, const Settings& settings)
{
    switch (value.kind()) {
    case Kind::Number: return NumberField(value, settings);
    case Kind::List: {
        Json entries = Json::array();
        for (const std::string& entry : ListField(value, settings))
            entries.push_back(base::AnsiToUtf8(entry));
        return entries;
    }
    case Kind::Text: return base::AnsiToUtf8(WordText(value, settings));
    case Kind::Choice: return WordText(value, settings);
    }
    return Json();
}

// A switch.
bool SwitchWord(const Value&, const std::string& field, const std::string& word, std::string* text,
                std::string* problem)
{
    if (word != kOn && word != kOff)
        return Refuse(field + " takes on or off.", problem);
    *text = word == kOn ? "1" : "0";
    return true;
}

std::string SwitchUsage(const Value&)
{
    return std::string(kOn) + "|" + kOff;
}

std::string SwitchShown(const Value& value, const Settings& settings)
{
    return NumberField(value, settings) ? kOn : kOff;
}

Json SwitchJson(const Value& value, const Settings& settings)
{
    return NumberField(value, settings) != 0;
}

// A priority class.
std::string PriorityTextOf(const Value& value, const Settings& settings)
{
    const char* word = PriorityWord(NumberField(value, settings));
    return word ? word : KindTextOf(value, settings);
}

bool SetPriorityText(const Value& value, const std::string& text, Settings* settings)
{
    return ParsePriorityWord(text, &NumberField(value, settings)) || ParseNumber(text, &NumberField(value, settings));
}

bool CheckPriority(const Value& row, DWORD type, const std::string& text, DWORD number,
                   const std::vector<std::string>& list, std::string* takes)
{
    if (!CheckKind(row, type, text, number, list, takes))
        return false;
    if (PriorityWord(number))
        return true;
    *takes = "takes a priority class the system knows.";
    return false;
}

bool PriorityWordOf(const Value& value, const std::string& field, const std::string& word, std::string* text,
                    std::string* problem)
{
    Settings parsed;
    // korvaldc's own words only, as the exit actions.
    if (base::LowerAscii(word) != word || !SetText(value, word, &parsed) || word != TextOf(value, parsed))
        return Refuse(field + " takes " + Listed(PriorityWords(), ", ", " or ") + ".", problem);
    *text = word;
    return true;
}

std::string PriorityUsage(const Value&)
{
    return Listed(PriorityWords(), "|", "|");
}

Json PriorityJson(const Value& value, const Settings& settings)
{
    const DWORD number = NumberField(value, settings);
    return PriorityWord(number) ? Json(PriorityWord(number)) : Json(number);
}

// A list of processors.
bool SetAffinityText(const Value& value, const std::string& text, Settings* settings)
{
    ULONGLONG mask = 0;
    if (text.empty())
        TextField(value, settings).clear();
    else if (ParseAffinity(text, &mask))
        TextField(value, settings) = AffinityText(mask);
    else
        return false;
    return true;
}

bool ReadAffinity(const Value& value, const std::string& stored, Settings* settings, std::string* problem)
{
    // Read as the host reads it, as stored: a list it cannot use means all processors.
    Settings checked;
    if (!SetText(value, stored, &checked))
        return Refuse("\"" + stored + "\" is not a list of processors; all are used", problem);
    TextField(value, settings) = stored;
    return true;
}

bool CheckAffinity(const Value& row, DWORD type, const std::string& text, DWORD number,
                   const std::vector<std::string>& list, std::string* takes)
{
    if (!CheckKind(row, type, text, number, list, takes))
        return false;
    Settings parsed;
    if (text.empty() || SetText(row, text, &parsed))
        return true;
    *takes = "takes a list of processors such as 0-1,3.";
    return false;
}

bool AffinityWord(const Value& value, const std::string& field, const std::string& word, std::string* text,
                  std::string* problem)
{
    // All processors is no list at all: the value is removed.
    if (word == "all") {
        text->clear();
        return true;
    }
    Settings parsed;
    if (word.empty() || !SetText(value, word, &parsed))
        return Refuse(field + " takes all or a list of processors from 0 to " + std::to_string(kMaxProcessors - 1) +
                          " such as 0-1,3.",
                      problem);
    *text = TextOf(value, parsed);
    return true;
}

Json AffinityJson(const Value& value, const Settings& settings)
{
    return TextField(value, settings).empty() ? Json("all") : KindJson(value, settings);
}

// The stop steps skipped.
bool CheckStopSkip(const Value& row, DWORD type, const std::string& text, DWORD number,
                   const std::vector<std::string>& list, std::string* takes)
{
    if (!CheckKind(row, type, text, number, list, takes))
        return false;
    if (!(number & ~(kSkipConsole | kSkipWindow | kSkipThreads | kSkipTerminate)))
        return true;
    *takes = "takes the sum of the steps skipped: 1 (Ctrl+C), 2 (WM_CLOSE), 4 (WM_QUIT), 8 (ending it).";
    return false;
}

bool StopSkipWord(const Value&, const std::string& field, const std::string& word, std::string* text,
                  std::string* problem)
{
    DWORD bits = 0;
    if (!ParseStopSkip(word, &bits))
        return Refuse(field + " takes none or " + Listed(StopStepWords(), ", ", " and ") + ", joined by commas.",
                      problem);
    *text = std::to_string(bits);
    return true;
}

std::string StopSkipUsage(const Value&)
{
    return "none|" + Listed(StopStepWords(), ",", ",");
}

std::string StopSkipShown(const Value& value, const Settings& settings)
{
    const DWORD bits = NumberField(value, settings);
    return bits ? Listed(StopSkipWords(bits), ", ", ", ") : "none";
}

Json StopSkipJson(const Value& value, const Settings& settings)
{
    return StopSkipWords(NumberField(value, settings));
}

// A size, whole with its high DWORD.
std::string SizeTextOf(const Value& value, const Settings& settings)
{
    return std::to_string(static_cast<ULONGLONG>(settings.*HighOf(value)) << 32 | NumberField(value, settings));
}

bool SetSizeText(const Value& value, const std::string& text, Settings* settings)
{
    ULONGLONG size = 0;
    if (!ParseNumber64(text, &size))
        return false;
    NumberField(value, settings) = static_cast<DWORD>(size);
    settings->*HighOf(value) = static_cast<DWORD>(size >> 32);
    return true;
}

bool SizeWord(const Value& value, const std::string& field, const std::string& word, std::string* text,
              std::string* problem)
{
    Settings parsed;
    if (!SetText(value, word, &parsed))
        return Refuse(field + " takes a whole number of " + value.unit + " from 0 to 18446744073709551615.", problem);
    *text = TextOf(value, parsed);
    return true;
}

Json SizeJson(const Value& value, const Settings& settings)
{
    ULONGLONG size = 0;
    ParseNumber64(TextOf(value, settings), &size);
    return size;
}

// An environment's entries.
bool SetEnvironmentText(const Value& value, const std::string& text, Settings* settings)
{
    const std::vector<std::string> entries = Lines(text);
    if (!std::all_of(entries.begin(), entries.end(), IsEnvironmentEntry))
        return false;
    settings->*std::get<std::vector<std::string> Settings::*>(value.field) = entries;
    return true;
}

bool CheckEnvironment(const Value& row, DWORD type, const std::string& text, DWORD number,
                      const std::vector<std::string>& list, std::string* takes)
{
    if (!CheckKind(row, type, text, number, list, takes))
        return false;
    if (type != REG_MULTI_SZ || std::all_of(list.begin(), list.end(), [](const std::string& entry) {
            return entry.empty() || IsEnvironmentEntry(entry);
        }))
        return true;
    *takes = "takes NAME=VALUE entries.";
    return false;
}

bool EnvironmentEntries(const Value&, const std::string& field, const std::vector<std::string>& words,
                        std::string* problem)
{
    if (words.size() == 1 && words[0].empty())
        return true;
    for (const std::string& entry : words)
        if (!IsEnvironmentEntry(entry))
            return Refuse(field + " takes NAME=VALUE entries: \"" + entry + "\" is none.", problem);
    return true;
}

// A boundary of the clock.
bool SetRotateAtText(const Value& value, const std::string& text, Settings* settings)
{
    RotateAt at = RotateAt::Never;
    if (!ParseRotateAt(text, &at))
        return false;
    // Kept in the one spelling the host writes.
    TextField(value, settings) = RotateAtWord(at);
    return true;
}

bool ReadRotateAt(const Value& value, const std::string& stored, Settings* settings, std::string* problem)
{
    if (SetText(value, stored, settings))
        return true;
    return Refuse("\"" + stored + "\" is not hourly or daily; the files are not rotated by the clock", problem);
}

bool CheckRotateAt(const Value& row, DWORD type, const std::string& text, DWORD number,
                   const std::vector<std::string>& list, std::string* takes)
{
    if (!CheckKind(row, type, text, number, list, takes))
        return false;
    Settings parsed;
    if (SetText(row, text, &parsed))
        return true;
    *takes = "takes hourly or daily.";
    return false;
}

bool RotateAtWordOf(const Value& value, const std::string& field, const std::string& word, std::string* text,
                    std::string* problem)
{
    // Never is no boundary at all: the value is removed.
    if (word == "never") {
        text->clear();
        return true;
    }
    Settings parsed;
    if (word.empty() || !SetText(value, word, &parsed))
        return Refuse(field + " takes hourly, daily or never.", problem);
    *text = TextOf(value, parsed);
    return true;
}

Json RotateAtJson(const Value& value, const Settings& settings)
{
    return TextField(value, settings).empty() ? Json("never") : KindJson(value, settings);
}
} // namespace

namespace forms
{
const Form Plain = {.textOf = KindTextOf,
                    .setText = SetKindText,
                    .readText = nullptr,
                    .entriesExpanded = true,
                    .checkStored = CheckKind,
                    .word = KindWord,
                    .entries = AnyEntries,
                    .usage = KindUsage,
                    .emptyRemoves = EmptyTextRemoves,
                    .shown = KindShown,
                    .json = KindJson};
const Form Switch = {.textOf = KindTextOf,
                     .setText = SetKindText,
                     .readText = nullptr,
                     .entriesExpanded = true,
                     .checkStored = CheckKind,
                     .word = SwitchWord,
                     .entries = AnyEntries,
                     .usage = SwitchUsage,
                     .emptyRemoves = NeverRemoves,
                     .shown = SwitchShown,
                     .json = SwitchJson};
const Form Priority = {.textOf = PriorityTextOf,
                       .setText = SetPriorityText,
                       .readText = nullptr,
                       .entriesExpanded = true,
                       .checkStored = CheckPriority,
                       .word = PriorityWordOf,
                       .entries = AnyEntries,
                       .usage = PriorityUsage,
                       .emptyRemoves = NeverRemoves,
                       .shown = KindShown,
                       .json = PriorityJson};
const Form Affinity = {.textOf = KindTextOf,
                       .setText = SetAffinityText,
                       .readText = ReadAffinity,
                       .entriesExpanded = true,
                       .checkStored = CheckAffinity,
                       .word = AffinityWord,
                       .entries = AnyEntries,
                       .usage = OwnUsage,
                       .emptyRemoves = NeverRemoves,
                       .shown = KindShown,
                       .json = AffinityJson};
const Form StopSkip = {.textOf = KindTextOf,
                       .setText = SetKindText,
                       .readText = nullptr,
                       .entriesExpanded = true,
                       .checkStored = CheckStopSkip,
                       .word = StopSkipWord,
                       .entries = AnyEntries,
                       .usage = StopSkipUsage,
                       .emptyRemoves = NeverRemoves,
                       .shown = StopSkipShown,
                       .json = StopSkipJson};
const Form Size = {.textOf = SizeTextOf,
                   .setText = SetSizeText,
                   .readText = nullptr,
                   .entriesExpanded = true,
                   .checkStored = CheckKind,
                   .word = SizeWord,
                   .entries = AnyEntries,
                   .usage = OwnUsage,
                   .emptyRemoves = NeverRemoves,
                   .shown = KindShown,
                   .json = SizeJson};
const Form Environment = {.textOf = KindTextOf,
                          .setText = SetEnvironmentText,
                          .readText = nullptr,
                          // Expanded by the host as it sets them, in order, so that one sees the entries set before it.
                          .entriesExpanded = false,
                          .checkStored = CheckEnvironment,
                          .word = KindWord,
                          .entries = EnvironmentEntries,
                          .usage = OwnUsage,
                          .emptyRemoves = EmptyTextRemoves,
                          .shown = KindShown,
                          .json = KindJson};
const Form RotateAt = {.textOf = KindTextOf,
                       .setText = SetRotateAtText,
                       .readText = ReadRotateAt,
                       .entriesExpanded = true,
                       .checkStored = CheckRotateAt,
                       .word = RotateAtWordOf,
                       .entries = AnyEntries,
                       .usage = OwnUsage,
                       .emptyRemoves = NeverRemoves,
                       .shown = KindShown,
                       .json = RotateAtJson};
} // namespace forms

std::string Listed(const std::vector<std::string>& words, const char* between, const char* last)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? last : between) + words[i];
    return text;
}

std::string WordText(const Value& value, const Settings& settings)
{
    const std::string text = TextOf(value, settings);
    return value.kind() == Kind::Choice ? base::LowerAscii(text) : text;
}

} // namespace hosted
