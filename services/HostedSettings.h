#pragma once
// The settings of a program run by Korvald's host: values of the service key's
// "Parameters" subkey, under the names another widely used service wrapper
// reads, so that a service set up by it moves to our host with its ImagePath alone.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace hosted
{

extern const char kApplication[];          // REG_EXPAND_SZ, required
extern const char kAppDirectory[];         // REG_EXPAND_SZ, default: the program's folder
extern const char kAppParameters[];        // REG_EXPAND_SZ
extern const char kAppStdout[];            // REG_EXPAND_SZ
extern const char kAppStderr[];            // REG_EXPAND_SZ
extern const char kAppRotateBytes[];       // REG_DWORD
extern const char kAppRotateFiles[];       // REG_DWORD
extern const char kAppEnvironmentExtra[];  // REG_MULTI_SZ
extern const char kAppExit[];              // subkey; its default value (REG_SZ)
extern const char kAppRestartDelay[];      // REG_DWORD
extern const char kAppThrottle[];          // REG_DWORD
extern const char kAppStopMethodTimeout[]; // REG_DWORD
extern const char kAppEvents[];            // REG_EXPAND_SZ

enum class ExitAction { Restart, Ignore, Exit };

// "Restart", "Ignore", "Exit" (any case); false for anything else.
bool ParseExitAction(const std::string& text, ExitAction* action);
const char* ExitActionName(ExitAction action);

// Longest restart delay the throttle grows to.
const DWORD kMaxThrottledDelay = 256000;

struct Settings {
    std::string application; // expanded; empty when missing
    std::string directory;   // expanded; the program's folder when not set
    std::string parameters;
    std::string stdoutPath;
    std::string stderrPath;
    DWORD rotateBytes = 0;
    DWORD rotateFiles = 5;
    std::vector<std::string> environment;
    ExitAction exit = ExitAction::Restart;
    DWORD restartDelay = 0;
    DWORD throttle = 1500;
    DWORD stopTimeout = 1500;
    std::string eventsPath;
    // One line per value that was present but unusable (wrong type, unknown
    // text); the default stands in for each.
    std::vector<std::string> problems;
};

// The settings as stored, for editing: strings unexpanded, a missing value empty
// (its default applies), the DWORDs and the exit action with their defaults.
struct StoredSettings {
    std::string application;
    std::string directory;
    std::string parameters;
    std::string stdoutPath;
    std::string stderrPath;
    DWORD rotateBytes = 0;
    ExitAction exit = ExitAction::Restart;
    DWORD restartDelay = 0;
};

// What the properties window and `korvaldc set` change; an unset field is left
// as it is. An empty directory, parameters, stdout or stderr removes the value,
// so that its default applies again.
struct SettingsChange {
    std::optional<std::string> application;
    std::optional<std::string> directory;
    std::optional<std::string> parameters;
    std::optional<std::string> stdoutPath;
    std::optional<std::string> stderrPath;
    std::optional<DWORD> rotateBytes;
    std::optional<ExitAction> exit;
    std::optional<DWORD> restartDelay;
};

// True for the ImagePath of a service that Korvald's host runs:
// "<folder>\korvaldc.exe" host.
bool IsHostedImagePath(const std::string& imagePath);

// "HKLM\System\CurrentControlSet\Services\<service>\Parameters", relative to HKLM.
std::string ParametersKeyPath(const std::string& serviceName);

// Reads every value with its default. Values of any length and content are
// read whole (a string is cut at its first NUL). Returns the registry code of
// opening the key; a missing key or value leaves the defaults.
LONG ReadSettings(const std::string& serviceName, Settings* settings);

// Reads the values as stored; returns the registry code of opening the key.
LONG ReadStoredSettings(const std::string& serviceName, StoredSettings* settings);

// Writes the change into the service's Parameters key (created when missing),
// value by value in the order of the fields. An empty application is refused
// with ERROR_INVALID_PARAMETER before anything is written. On a failure,
// *failedValue (when given) names the value that could not be written; the
// values before it stay written.
LONG WriteSettingsChange(const std::string& serviceName, const SettingsChange& change,
                         const char** failedValue = nullptr);

// Opens (creating when asked) the service's Parameters key for writing.
LONG OpenParameters(const std::string& serviceName, bool create, platform::RegKey* key);
LONG WriteString(HKEY parameters, const char* valueName, const std::string& value); // REG_EXPAND_SZ
LONG WriteDword(HKEY parameters, const char* valueName, DWORD value);
LONG WriteMultiString(HKEY parameters, const char* valueName, const std::vector<std::string>& entries);
LONG WriteExitAction(HKEY parameters, ExitAction action);

// The folder part of a path ("C:\dir" for "C:\dir\prog.exe"); empty when it has none.
std::string FolderOf(const std::string& path);

} // namespace hosted
