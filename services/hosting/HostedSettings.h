#pragma once
// The settings of a program run by Korvald's host: values of the service key's
// "Parameters" subkey, under the names another widely used service wrapper
// reads, so that a service set up by it moves to our host with its ImagePath alone.
#include <windows.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/TextEncoding.h"
#include "platform/Registry.h"
#include "services/hosting/HostedForms.h"
#include "services/hosting/Hooks.h"
#include "services/hosting/ProcessRules.h"
#include "services/scm/ScmQueries.h"

namespace hosted
{

// The values' registry names, for code that names one of them directly.
using scm::kAppDirectory;
using scm::kApplication; // these three with the SCM's queries, where the audit reads them too
using scm::kAppParameters;
extern const char kAppStdout[];
extern const char kAppStderr[];
extern const char kAppRotateBytes[];
extern const char kAppRotateFiles[];
extern const char kAppRotateOnline[];
extern const char kAppRotateSeconds[];
extern const char kAppRotateBytesHigh[];
extern const char kKorvaldRotateKeep[];
extern const char kKorvaldRotateKeepDays[];
extern const char kAppRotateDelay[];
extern const char kKorvaldRotateAt[];
extern const char kAppStdoutCopyAndTruncate[];
extern const char kAppStderrCopyAndTruncate[];
extern const char kAppTimestampLog[];
extern const char kAppStdin[];
extern const char kAppStdinShareMode[];
extern const char kAppStdinCreationDisposition[];
extern const char kAppStdinFlagsAndAttributes[];
extern const char kAppStdoutShareMode[];
extern const char kAppStdoutCreationDisposition[];
extern const char kAppStdoutFlagsAndAttributes[];
extern const char kAppStderrShareMode[];
extern const char kAppStderrCreationDisposition[];
extern const char kAppStderrFlagsAndAttributes[];
extern const char kAppEnvironment[];
extern const char kAppEnvironmentExtra[];
extern const char kAppExit[];
extern const char kAppRestartDelay[];
extern const char kAppThrottle[];
extern const char kAppStopMethodTimeout[];
extern const char kAppStopMethodSkip[];
extern const char kAppStopMethodConsole[];
extern const char kAppStopMethodWindow[];
extern const char kAppStopMethodThreads[];
extern const char kAppKillProcessTree[];
extern const char kAppPriority[];
extern const char kAppAffinity[];
extern const char kAppNoConsole[];
extern const char kKorvaldEventLog[];
// The event-line file's former name. Read only when KorvaldEventLog is missing
// and it is a string value: the other wrapper's later builds keep a key of
// this name (its hooks).
extern const char kAppEventsLegacy[];

enum class ExitAction { Restart, Ignore, Exit, Suicide };

// "Restart", "Ignore", "Exit", "Suicide" (any case); false for anything else.
bool ParseExitAction(const std::string& text, ExitAction* action);
const char* ExitActionName(ExitAction action);

struct Settings;
// The action for a program that ended with `code`: the AppExit key's value
// named by the code in decimal, else its default value.
ExitAction ExitActionFor(const Settings& settings, DWORD code);
// True for a value name of the AppExit key that names an exit code (decimal
// digits, as the other wrapper writes them).
bool IsExitCodeName(const std::string& name);

// Longest restart delay the throttle grows to.
const DWORD kMaxThrottledDelay = 256000;

// What the host uses. Each value's default comes from its row in the table
// below, set by the constructor.
struct Settings {
    Settings();
    std::string application; // expanded; empty when missing
    std::string directory;   // expanded; the program's folder when not set
    std::string parameters;
    std::string stdinPath;
    DWORD stdinShareMode;
    DWORD stdinCreationDisposition;
    DWORD stdinFlagsAndAttributes;
    std::string stdoutPath;
    DWORD stdoutShareMode;
    DWORD stdoutCreationDisposition;
    DWORD stdoutFlagsAndAttributes;
    std::string stderrPath;
    DWORD stderrShareMode;
    DWORD stderrCreationDisposition;
    DWORD stderrFlagsAndAttributes;
    // Rotation as stored: AppRotateFiles turns it on at any value but 0,
    // AppRotateOnline also while the program runs, by age and by size (the
    // high DWORD above 4 GB).
    DWORD rotateFiles;
    DWORD rotateOnline;
    DWORD rotateSeconds;
    DWORD rotateBytes;
    DWORD rotateBytesHigh;
    DWORD rotateKeep;            // rotated files kept per log; 0: all
    DWORD rotateKeepDays;        // rotated files older than this are removed; 0: never
    DWORD rotateDelay;           // ms at least between two rotations while running
    std::string rotateAt;        // "hourly", "daily" or empty (never), as RotationRules reads it
    DWORD stdoutCopyAndTruncate; // 1: a rotation copies the file and empties it, not moves it
    DWORD stderrCopyAndTruncate;
    DWORD timestamps;                          // 1: each output line starts with its UTC time
    std::vector<std::string> environment;      // replaces the host's own when not empty
    std::vector<std::string> environmentExtra; // added to (or replacing entries of) it
    ExitAction exit;
    // The AppExit key's named values: an action for one exit code each, in
    // the order of the codes. Read, never written through the table.
    std::vector<std::pair<DWORD, ExitAction>> exitByCode;
    DWORD restartDelay;
    DWORD throttle;
    DWORD stopTimeout; // the former single timeout: the default of the three below
    DWORD stopSkip;    // kSkip* bits
    DWORD stopConsole; // ms each step waits
    DWORD stopWindow;
    DWORD stopThreads;
    DWORD killTree;       // 0: a stop ends the program but not its children
    DWORD priority;       // a priority class (NORMAL_PRIORITY_CLASS...)
    std::string affinity; // CPU list ("0-1,3"); empty: all
    DWORD noConsole;
    std::string eventsLegacyPath;
    std::string eventsPath;
    // The event hooks under the AppEvents subkey (kept apart from the value
    // of that name above). Read, never written through the table.
    std::vector<Hook> hooks;
    // The pairs whose stored value is not a string: the host does not run them.
    std::vector<const HookName*> refusedHooks;
    // One line per value that was present but unusable (wrong type, unknown
    // text); the default stands in for each.
    std::vector<std::string> problems;
};

// The settings as stored, for editing: strings unexpanded, a missing value
// empty (its default applies), the others with their defaults.
using StoredSettings = Settings;

// Where a row keeps its value in Settings; the kind of the member is the kind
// of the value (text, number, list of texts, exit action).
using Field = std::variant<std::string Settings::*, DWORD Settings::*, std::vector<std::string> Settings::*,
                           ExitAction Settings::*>;
enum class Kind { Text, Number, List, Choice }; // in the order of Field's members

// How `korvaldc set` takes a value's words.
enum class Words {
    One,       // one word
    Arguments, // the program's arguments, one word each, joined as a command line
    Entries,   // each word one entry of a list
};

// One hosted value: everything about it that is not the host's own use of it.
// Every value has a text form, which `set`, the properties window and a
// change carry: a text as it is, a number in decimal (a Size whole, with its
// high DWORD), a list one entry a line, an exit action by its name
// ("Restart"), a priority class by its word.
struct Value {
    const char* name = nullptr; // registry value name
    DWORD type = REG_EXPAND_SZ; // the type it is written with; texts are read from REG_SZ too
    bool inSubkey = false;      // kept as the default value of a subkey of this name
    Field field;
    const char* defaultText = ""; // the text form of its default
    // A value read earlier whose value is this one's default when this one is
    // missing; null: defaultText.
    const char* defaultFrom = nullptr;
    // How its words read where its kind's own text form is not enough, and
    // everything that follows from it (HostedForms).
    const Form* form = &forms::Plain;
    const char* high = nullptr; // a Size's high DWORD: the row it is kept in
    bool required = false;      // cannot be emptied (a text) or removed
    const char* what = nullptr; // what a required value holds, for the refusal of an empty one
    // korvaldc set: the word (none: `set` cannot change it), how its words are
    // taken, what the usage shows after the word, and a number's unit.
    const char* word = nullptr;
    Words words = Words::One;
    const char* usage = nullptr;
    const char* unit = nullptr;
    // korvaldc config: the text line's label (none: not shown), the key in
    // --json (none: not shown), what an empty text or a zero stands for
    // (none: shown as it is) and the words around a number.
    const char* label = nullptr;
    const char* jsonKey = nullptr;
    const char* shownEmpty = nullptr;
    const char* shownBefore = "";
    const char* shownAfter = "";

    Kind kind() const { return static_cast<Kind>(field.index()); }
};

// Every value in the order they are read and written.
const std::vector<Value>& Values();
// Digits only, "0" to "4294967295" (leading zeros allowed): a number's text form.
bool ParseNumber(const std::string& text, DWORD* value);
// The same up to 18446744073709551615: a Size's text form.
bool ParseNumber64(const std::string& text, ULONGLONG* value);
// NAME=VALUE with a name of at least one character ("=C:=C:\dir" is one).
bool IsEnvironmentEntry(const std::string& entry);
// The row of a registry value name, or of a `set` word; null when there is none.
const Value* FindValue(const std::string& name);
const Value* FindWord(const std::string& word);

// The row of a registry value name, any case (as the registry finds it); null when there is none.
const Value* FindValueNoCase(const std::string& name);

// Whether a value stored with `type` (a string type's text in `text`, a
// REG_DWORD's `number`, a REG_MULTI_SZ's `list`) is one the host uses as the
// row's: of the row's kind and, where the row has words or bounds of its own,
// within them. False with what the row takes ("takes ..."), for a refusal
// before anything is written: the host would use its default in its place.
bool CheckStoredValue(const Value& row, DWORD type, const std::string& text, DWORD number,
                      const std::vector<std::string>& list, std::string* takes);

// Where a Size keeps its high DWORD (the row its `high` names).
DWORD Settings::*HighOf(const Value& value);

// A value's text form in `settings`.
std::string TextOf(const Value& value, const Settings& settings);
// Puts a text form into `settings`; false (nothing changed) when it is not one
// of the value's (a number out of range, an unknown exit action).
bool SetText(const Value& value, const std::string& text, Settings* settings);
// The choices of an exit action offered and named in messages, in the order of
// the enum ("Restart", "Ignore", "Exit"); "Suicide" is read but not offered.
const std::vector<std::string>& ChoiceNames(const Value& value);

// What the properties window and `korvaldc set` change: values in their text
// form, each written in table order; a value not named stays as it is. An
// empty text removes the value, so that its default applies again.
class SettingsChange
{
  public:
    void Set(const char* valueName, const std::string& text);
    // The text the change gives the value; null when it leaves the value alone.
    const std::string* Find(const char* valueName) const;
    bool Empty() const { return m_texts.empty(); }
    // (row, text) in table order.
    std::vector<std::pair<const Value*, std::string>> Entries() const;

  private:
    std::vector<std::pair<size_t, std::string>> m_texts; // by the row's place in the table
};

// True for the ImagePath of a service that Korvald's host runs:
// "<folder>\korvaldc.exe" host.
bool IsHostedImagePath(const std::string& imagePath);

// "HKLM\System\CurrentControlSet\Services\<service>\Parameters", relative to HKLM.
using scm::ParametersKeyPath;

// Reads every value with its default. Values of any length and content are
// read whole (a string is cut at its first NUL). Returns the registry code of
// opening the key; a missing key or value leaves the defaults. With UTF-8 the
// name is taken, and the texts given, in it, read through the wide calls.
LONG ReadSettings(const std::string& serviceName, Settings* settings,
                  base::TextEncoding encoding = base::TextEncoding::Ansi);

// Reads the values as stored (strings unexpanded, no folder for a missing
// AppDirectory); returns the registry code of opening the key.
LONG ReadStoredSettings(const std::string& serviceName, StoredSettings* settings);

// Writes the change into the service's Parameters key (created when missing),
// value by value in table order. An empty text of a required value, or a text
// that is not one of its value's, is refused with ERROR_INVALID_PARAMETER
// before anything is written. On a failure,
// *failedValue (when given) names the value that could not be written; the
// values before it stay written.
LONG WriteSettingsChange(const std::string& serviceName, const SettingsChange& change,
                         const char** failedValue = nullptr);
// The same in three steps, for a caller that opens everything it writes
// before it writes anything: the check, the open of the Parameters key
// (created when missing) with only the rights the change needs, and the
// writes into that key. Each returns the code, the failed value named as above.
LONG CheckSettingsChange(const SettingsChange& change, const char** failedValue = nullptr);
// The service's name is text of `encoding` (as in OpenParameters).
LONG OpenParametersFor(const std::string& serviceName, const SettingsChange& change, platform::RegKey* key,
                       const char** failedValue = nullptr, base::TextEncoding encoding = base::TextEncoding::Ansi);
LONG WriteSettingsChange(HKEY parameters, const SettingsChange& change, const char** failedValue = nullptr);

// Opens (creating when asked) the service's Parameters key for writing; the
// name is text of `encoding`, through the narrow or the wide call.
LONG OpenParameters(const std::string& serviceName, bool create, platform::RegKey* key,
                    base::TextEncoding encoding = base::TextEncoding::Ansi);
// The writes take the value's name and texts in `encoding` (SetValue).
LONG WriteString(HKEY parameters, const char* valueName, const std::string& value,
                 base::TextEncoding encoding = base::TextEncoding::Ansi); // REG_EXPAND_SZ
LONG WriteDword(HKEY parameters, const char* valueName, DWORD value,
                base::TextEncoding encoding = base::TextEncoding::Ansi);
LONG WriteMultiString(HKEY parameters, const char* valueName, const std::vector<std::string>& entries,
                      base::TextEncoding encoding = base::TextEncoding::Ansi);
// Sets a value whose name, and data of a string type, are text of `encoding`:
// through RegSetValueExA as they are, or RegSetValueExW as UTF-16. `data`
// holds every NUL the value keeps.
LONG SetValue(HKEY key, const char* valueName, DWORD type, const std::string& data,
              base::TextEncoding encoding = base::TextEncoding::Ansi);
LONG WriteExitAction(HKEY parameters, ExitAction action);

// The text with its environment strings expanded; as it is when that fails.
// With UTF-8 through the wide call, so that a variable's value the ANSI code
// page lacks is given whole.
std::string Expand(const std::string& text, base::TextEncoding encoding = base::TextEncoding::Ansi);

// A value's type and bytes, however long; false when it is missing or cannot be read.
// With UTF-8 the name is taken in it and read through the wide call, and the
// data of a string type is given in it.
bool ReadRaw(HKEY key, const char* name, DWORD* type, std::vector<BYTE>* data,
             base::TextEncoding encoding = base::TextEncoding::Ansi);

// A path written in quotes, such as "C:\My Logs\out.log", without them; any
// other text as it is. AppDirectory, AppStdin, AppStdout and AppStderr are
// read through it.
std::string WithoutQuotes(const std::string& path);

// The folder part of a path ("C:\dir" for "C:\dir\prog.exe"); empty when it has none.
std::string FolderOf(const std::string& path);

} // namespace hosted
