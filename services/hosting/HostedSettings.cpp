#include "services/hosting/HostedSettings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/Decimal.h"
#include "base/Utf8.h"
#include "services/hosting/NamedKeys.h"
#include "services/hosting/ProcessRules.h"
#include "services/hosting/RotationRules.h"
#include "services/scm/CommandLine.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServicePath.h"

namespace hosted
{

const char kAppStdout[] = "AppStdout";
const char kAppStderr[] = "AppStderr";
const char kAppRotateBytes[] = "AppRotateBytes";
const char kAppRotateFiles[] = "AppRotateFiles";
const char kAppRotateOnline[] = "AppRotateOnline";
const char kAppRotateSeconds[] = "AppRotateSeconds";
const char kAppRotateBytesHigh[] = "AppRotateBytesHigh";
const char kKorvaldRotateKeep[] = "KorvaldRotateKeep";
const char kKorvaldRotateKeepDays[] = "KorvaldRotateKeepDays";
const char kAppRotateDelay[] = "AppRotateDelay";
const char kKorvaldRotateAt[] = "KorvaldRotateAt";
const char kAppStdoutCopyAndTruncate[] = "AppStdoutCopyAndTruncate";
const char kAppStderrCopyAndTruncate[] = "AppStderrCopyAndTruncate";
const char kAppTimestampLog[] = "AppTimestampLog";
const char kAppStdin[] = "AppStdin";
const char kAppStdinShareMode[] = "AppStdinShareMode";
const char kAppStdinCreationDisposition[] = "AppStdinCreationDisposition";
const char kAppStdinFlagsAndAttributes[] = "AppStdinFlagsAndAttributes";
const char kAppStdoutShareMode[] = "AppStdoutShareMode";
const char kAppStdoutCreationDisposition[] = "AppStdoutCreationDisposition";
const char kAppStdoutFlagsAndAttributes[] = "AppStdoutFlagsAndAttributes";
const char kAppStderrShareMode[] = "AppStderrShareMode";
const char kAppStderrCreationDisposition[] = "AppStderrCreationDisposition";
const char kAppStderrFlagsAndAttributes[] = "AppStderrFlagsAndAttributes";
const char kAppEnvironment[] = "AppEnvironment";
const char kAppEnvironmentExtra[] = "AppEnvironmentExtra";
const char kAppExit[] = "AppExit";
const char kAppRestartDelay[] = "AppRestartDelay";
const char kAppThrottle[] = "AppThrottle";
const char kAppStopMethodTimeout[] = "AppStopMethodTimeout";
const char kAppStopMethodSkip[] = "AppStopMethodSkip";
const char kAppStopMethodConsole[] = "AppStopMethodConsole";
const char kAppStopMethodWindow[] = "AppStopMethodWindow";
const char kAppStopMethodThreads[] = "AppStopMethodThreads";
const char kAppKillProcessTree[] = "AppKillProcessTree";
const char kAppPriority[] = "AppPriority";
const char kAppAffinity[] = "AppAffinity";
const char kAppNoConsole[] = "AppNoConsole";
const char kKorvaldEventLog[] = "KorvaldEventLog";
const char kAppEventsLegacy[] = "AppEvents";

namespace
{
const char* const kExitNames[] = {"Restart", "Ignore", "Exit", "Suicide"};

// A DWORD value that only the host reads (no word, not shown).
Value Dword(const char* name, DWORD Settings::*field, const char* defaultText)
{
    Value value;
    value.name = name;
    value.type = REG_DWORD;
    value.field = field;
    value.defaultText = defaultText;
    return value;
}

// The other wrapper's defaults for its standard handles' files: stdin opened
// as it exists, shared for writing; the outputs appended to, made when
// missing. The outputs are also shared for deleting, as the host always did,
// so that a log viewer or a rotation elsewhere never fails on them.
const char kStdinShare[] = "2";        // FILE_SHARE_WRITE
const char kOutputShare[] = "7";       // FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
const char kOpenExisting[] = "3";      // OPEN_EXISTING
const char kOpenAlways[] = "4";        // OPEN_ALWAYS
const char kAttributeNormal[] = "128"; // FILE_ATTRIBUTE_NORMAL

// The one table of the host's values. Reading, writing, `korvaldc set` and
// `config`, their usage and the properties window's group all go over it.
// Built on first use, so that a Settings made before main finds it.
const std::vector<Value>& Table()
{
    static const std::vector<Value> values = {
        {.name = scm::kApplication,
         .field = &Settings::application,
         .required = true,
         .what = "the program to run",
         .word = "app",
         .usage = "PROGRAM",
         .label = "program",
         .jsonKey = "app",
         .shownEmpty = "(none)"},
        // A missing folder is the program's: the one default that follows another value (ReadSettings).
        {.name = scm::kAppDirectory,
         .field = &Settings::directory,
         .word = "dir",
         .usage = "FOLDER",
         .label = "folder",
         .jsonKey = "dir",
         .shownEmpty = "(none)"},
        {.name = scm::kAppParameters,
         .field = &Settings::parameters,
         .word = "args",
         .words = Words::Arguments,
         .usage = "[--] ARGUMENT... (the program's own words, each one argument)",
         .label = "arguments",
         .jsonKey = "args",
         .shownEmpty = "(none)"},
        {.name = kAppStdout,
         .field = &Settings::stdoutPath,
         .word = "stdout",
         .usage = "FILE",
         .label = "stdout",
         .jsonKey = "stdout",
         .shownEmpty = "(none: discarded)"},
        Dword(kAppStdoutShareMode, &Settings::stdoutShareMode, kOutputShare),
        Dword(kAppStdoutCreationDisposition, &Settings::stdoutCreationDisposition, kOpenAlways),
        Dword(kAppStdoutFlagsAndAttributes, &Settings::stdoutFlagsAndAttributes, kAttributeNormal),
        {.name = kAppStderr,
         .field = &Settings::stderrPath,
         .word = "stderr",
         .usage = "FILE",
         .label = "stderr",
         .jsonKey = "stderr",
         .shownEmpty = "(none: discarded)"},
        Dword(kAppStderrShareMode, &Settings::stderrShareMode, kOutputShare),
        Dword(kAppStderrCreationDisposition, &Settings::stderrCreationDisposition, kOpenAlways),
        Dword(kAppStderrFlagsAndAttributes, &Settings::stderrFlagsAndAttributes, kAttributeNormal),
        // The size, whole: its high DWORD is written and removed with it.
        {.name = kAppRotateBytes,
         .type = REG_DWORD,
         .field = &Settings::rotateBytes,
         .defaultText = "0",
         .form = &forms::Size,
         .high = kAppRotateBytesHigh,
         .word = "rotate-bytes",
         .usage = "BYTES",
         .unit = "bytes",
         .label = "log rotation",
         .jsonKey = "rotate_bytes",
         .shownEmpty = "never",
         .shownBefore = "past ",
         .shownAfter = " bytes"},
        {.name = kAppExit,
         .type = REG_SZ,
         .inSubkey = true,
         .field = &Settings::exit,
         .defaultText = "Restart",
         .word = "exit",
         .label = "exit",
         .jsonKey = "exit"},
        {.name = kAppRestartDelay,
         .type = REG_DWORD,
         .field = &Settings::restartDelay,
         .defaultText = "0",
         .word = "restart-delay",
         .usage = "MS",
         .unit = "milliseconds",
         .label = "restart delay",
         .shownAfter = " ms"},
        // The words above came first; those below follow them in set's usage.
        {.name = kAppEnvironment,
         .type = REG_MULTI_SZ,
         .field = &Settings::environment,
         .form = &forms::Environment,
         .word = "env",
         .words = Words::Entries,
         .usage = "NAME=VALUE... (the program's whole environment)",
         .jsonKey = "environment"},
        {.name = kAppEnvironmentExtra,
         .type = REG_MULTI_SZ,
         .field = &Settings::environmentExtra,
         .form = &forms::Environment,
         .word = "env-extra",
         .words = Words::Entries,
         .usage = "NAME=VALUE... (added to it)",
         .jsonKey = "environment_extra"},
        {.name = kAppStdin,
         .field = &Settings::stdinPath,
         .word = "stdin",
         .usage = "FILE",
         .label = "stdin",
         .jsonKey = "stdin",
         .shownEmpty = "(none)"},
        Dword(kAppStdinShareMode, &Settings::stdinShareMode, kStdinShare),
        Dword(kAppStdinCreationDisposition, &Settings::stdinCreationDisposition, kOpenExisting),
        Dword(kAppStdinFlagsAndAttributes, &Settings::stdinFlagsAndAttributes, kAttributeNormal),
        {.name = kAppPriority,
         .type = REG_DWORD,
         .field = &Settings::priority,
         .defaultText = "normal",
         .form = &forms::Priority,
         .word = "priority",
         .label = "priority",
         .jsonKey = "priority"},
        {.name = kAppAffinity,
         .type = REG_SZ,
         .field = &Settings::affinity,
         .form = &forms::Affinity,
         .word = "affinity",
         .usage = "all|LIST (processors such as 0-1,3)",
         .label = "processors",
         .jsonKey = "affinity",
         .shownEmpty = "all"},
        {.name = kAppNoConsole,
         .type = REG_DWORD,
         .field = &Settings::noConsole,
         .defaultText = "0",
         .form = &forms::Switch,
         .word = "no-console",
         .label = "without a console",
         .jsonKey = "no_console"},
        // AppRotateFiles is a switch at any value but 0, as the other wrapper
        // reads it; a Korvald service of before may keep a count in it.
        {.name = kAppRotateFiles,
         .type = REG_DWORD,
         .field = &Settings::rotateFiles,
         .defaultText = "0",
         .form = &forms::Switch,
         .word = "rotate",
         .label = "log files rotated",
         .jsonKey = "rotate"},
        {.name = kAppRotateOnline,
         .type = REG_DWORD,
         .field = &Settings::rotateOnline,
         .defaultText = "0",
         .form = &forms::Switch,
         .word = "rotate-online",
         .label = "rotated while running",
         .jsonKey = "rotate_online"},
        {.name = kAppRotateSeconds,
         .type = REG_DWORD,
         .field = &Settings::rotateSeconds,
         .defaultText = "0",
         .word = "rotate-seconds",
         .usage = "SECONDS",
         .unit = "seconds",
         .label = "rotated when older than",
         .jsonKey = "rotate_seconds",
         .shownEmpty = "(any age)",
         .shownAfter = " s"},
        Dword(kAppRotateBytesHigh, &Settings::rotateBytesHigh, "0"),
        {.name = kKorvaldRotateKeep,
         .type = REG_DWORD,
         .field = &Settings::rotateKeep,
         .defaultText = "0",
         .word = "rotate-keep",
         .usage = "FILES",
         .unit = "files",
         .label = "rotated files kept",
         .jsonKey = "rotate_keep",
         .shownEmpty = "all"},
        {.name = kKorvaldRotateKeepDays,
         .type = REG_DWORD,
         .field = &Settings::rotateKeepDays,
         .defaultText = "0",
         .word = "rotate-keep-days",
         .usage = "DAYS",
         .unit = "days",
         .label = "rotated files kept for",
         .jsonKey = "rotate_keep_days",
         .shownEmpty = "ever",
         .shownAfter = " days"},
        {.name = kAppRotateDelay,
         .type = REG_DWORD,
         .field = &Settings::rotateDelay,
         .defaultText = "0",
         .word = "rotate-delay",
         .usage = "MS",
         .unit = "milliseconds",
         .label = "least time between rotations",
         .jsonKey = "rotate_delay_ms",
         .shownAfter = " ms"},
        {.name = kKorvaldRotateAt,
         .type = REG_SZ,
         .field = &Settings::rotateAt,
         .form = &forms::RotateAt,
         .word = "rotate-at",
         .usage = "hourly|daily|never",
         .label = "rotated by the clock",
         .jsonKey = "rotate_at",
         .shownEmpty = "never"},
        {.name = kAppStdoutCopyAndTruncate,
         .type = REG_DWORD,
         .field = &Settings::stdoutCopyAndTruncate,
         .defaultText = "0",
         .form = &forms::Switch,
         .word = "stdout-copy-truncate",
         .label = "stdout rotated by copying and emptying",
         .jsonKey = "stdout_copy_truncate"},
        {.name = kAppStderrCopyAndTruncate,
         .type = REG_DWORD,
         .field = &Settings::stderrCopyAndTruncate,
         .defaultText = "0",
         .form = &forms::Switch,
         .word = "stderr-copy-truncate",
         .label = "stderr rotated by copying and emptying",
         .jsonKey = "stderr_copy_truncate"},
        {.name = kAppTimestampLog,
         .type = REG_DWORD,
         .field = &Settings::timestamps,
         .defaultText = "0",
         .form = &forms::Switch,
         .word = "timestamps",
         .label = "timestamps",
         .jsonKey = "timestamps"},
        {.name = kAppThrottle,
         .type = REG_DWORD,
         .field = &Settings::throttle,
         .defaultText = "1500",
         .word = "throttle",
         .usage = "MS",
         .unit = "milliseconds",
         .label = "throttle",
         .jsonKey = "throttle_ms",
         .shownAfter = " ms"},
        Dword(kAppStopMethodTimeout, &Settings::stopTimeout, "1500"),
        {.name = kAppStopMethodSkip,
         .type = REG_DWORD,
         .field = &Settings::stopSkip,
         .defaultText = "0",
         .form = &forms::StopSkip,
         .word = "stop-skip",
         .label = "stop steps skipped",
         .jsonKey = "stop_skip"},
        {.name = kAppStopMethodConsole,
         .type = REG_DWORD,
         .field = &Settings::stopConsole,
         .defaultText = "1500",
         .defaultFrom = kAppStopMethodTimeout,
         .word = "stop-console",
         .usage = "MS",
         .unit = "milliseconds",
         .label = "stop by Ctrl+C waits",
         .jsonKey = "stop_console_ms",
         .shownAfter = " ms"},
        {.name = kAppStopMethodWindow,
         .type = REG_DWORD,
         .field = &Settings::stopWindow,
         .defaultText = "1500",
         .defaultFrom = kAppStopMethodTimeout,
         .word = "stop-window",
         .usage = "MS",
         .unit = "milliseconds",
         .label = "stop by WM_CLOSE waits",
         .jsonKey = "stop_window_ms",
         .shownAfter = " ms"},
        {.name = kAppStopMethodThreads,
         .type = REG_DWORD,
         .field = &Settings::stopThreads,
         .defaultText = "1500",
         .defaultFrom = kAppStopMethodTimeout,
         .word = "stop-threads",
         .usage = "MS",
         .unit = "milliseconds",
         .label = "stop by WM_QUIT waits",
         .jsonKey = "stop_threads_ms",
         .shownAfter = " ms"},
        {.name = kAppKillProcessTree,
         .type = REG_DWORD,
         .field = &Settings::killTree,
         .defaultText = "1",
         .form = &forms::Switch,
         .word = "kill-tree",
         .label = "stop ends its children",
         .jsonKey = "kill_tree"},
        {.name = kAppEventsLegacy, .field = &Settings::eventsLegacyPath},
        {.name = kKorvaldEventLog, .field = &Settings::eventsPath, .defaultFrom = kAppEventsLegacy},
    };
    return values;
}

} // namespace

namespace
{
bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// UTF-16 bytes of a value as UTF-8 bytes, every NUL kept.
void WideDataToUtf8(std::vector<BYTE>* data)
{
    const std::string utf8 =
        base::WideToUtf8(std::wstring(reinterpret_cast<const wchar_t*>(data->data()), data->size() / sizeof(wchar_t)));
    data->assign(utf8.begin(), utf8.end());
}
} // namespace

bool ReadRaw(HKEY key, const char* name, DWORD* type, std::vector<BYTE>* data, base::TextEncoding encoding)
{
    // A null name is the key's default value.
    const std::wstring wideName =
        encoding == base::TextEncoding::Utf8 && name ? base::Utf8ToWide(name) : std::wstring();
    const auto query = [&](BYTE* bytes, DWORD* size) {
        if (encoding == base::TextEncoding::Utf8)
            return platform::RegQueryValueExW(key, name ? wideName.c_str() : nullptr, nullptr, type, bytes, size);
        return platform::RegQueryValueExA(key, name, nullptr, type, bytes, size);
    };
    DWORD size = 0;
    LONG result = query(nullptr, &size);
    // The value can grow between the two calls: ask again a few times.
    for (int attempt = 0; attempt < 4 && result == ERROR_SUCCESS; ++attempt) {
        data->assign(size + 2, 0);
        DWORD got = size;
        result = query(data->data(), &got);
        if (result == ERROR_SUCCESS) {
            data->resize(got);
            if (encoding == base::TextEncoding::Utf8 && IsStringType(*type))
                WideDataToUtf8(data);
            return true;
        }
        if (result == ERROR_MORE_DATA) {
            size = got > size ? got : size * 2 + 64;
            result = ERROR_SUCCESS;
        }
    }
    return false;
}

namespace
{
// One expansion through ExpandEnvironmentStrings (A or W) into a buffer that
// grows as asked; the text as it is when that fails.
template <class Char, class Call> std::basic_string<Char> ExpandWith(const std::basic_string<Char>& text, Call expand)
{
    std::basic_string<Char> expanded(text.size() + 64, Char());
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD needed = expand(text.c_str(), &expanded[0], static_cast<DWORD>(expanded.size()));
        if (needed == 0)
            return text;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);
            return expanded;
        }
        expanded.assign(needed, Char());
    }
    return text;
}
} // namespace

std::string Expand(const std::string& text, base::TextEncoding encoding)
{
    if (text.find('%') == std::string::npos)
        return text;
    if (encoding == base::TextEncoding::Ansi)
        return ExpandWith(text, ::ExpandEnvironmentStringsA);
    return base::WideToUtf8(ExpandWith(base::Utf8ToWide(text), ::ExpandEnvironmentStringsW));
}

namespace
{
bool IsString(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// "A, B or C".
std::string Alternatives(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// As the host uses them (expanded) or as stored, for editing.
enum class Reading { Used, Stored };

// Reads one value into `settings`; a value present but unusable leaves the
// default and adds a problem.
void ReadValue(HKEY parameters, const Value& value, Reading reading, base::TextEncoding encoding, Settings* settings)
{
    platform::RegKey subkey;
    HKEY key = parameters;
    const char* name = value.name;
    if (value.inSubkey) {
        if (platform::RegOpenKeyExA(parameters, value.name, 0, KEY_QUERY_VALUE, subkey.put()) != ERROR_SUCCESS)
            return;
        key = subkey.get();
        name = nullptr;
    }
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadRaw(key, name, &type, &data, encoding))
        return;
    const std::string valueName = value.name;
    const char* text = reinterpret_cast<const char*>(data.data());
    switch (value.kind()) {
    case Kind::Text:
        if (!IsString(type)) {
            settings->problems.push_back(valueName + " is not a string value; ignored");
            return;
        }
        if (value.form->readText) {
            std::string problem;
            if (!value.form->readText(value, std::string(text, strnlen(text, data.size())), settings, &problem))
                settings->problems.push_back(valueName + " " + problem);
            return;
        }
        settings->*std::get<std::string Settings::*>(value.field) =
            reading == Reading::Used ? Expand(std::string(text, strnlen(text, data.size())), encoding)
                                     : std::string(text, strnlen(text, data.size()));
        return;
    case Kind::Number:
        if (type != REG_DWORD || data.size() != sizeof(DWORD)) {
            settings->problems.push_back(valueName + " is not a DWORD value; the default " + TextOf(value, *settings) +
                                         " is used");
            return;
        }
        memcpy(&(settings->*std::get<DWORD Settings::*>(value.field)), data.data(), sizeof(DWORD));
        return;
    case Kind::List: {
        if (type != REG_MULTI_SZ && !IsString(type)) {
            settings->problems.push_back(valueName + " is not a list of strings; ignored");
            return;
        }
        std::vector<std::string>& entries = settings->*std::get<std::vector<std::string> Settings::*>(value.field);
        size_t at = 0;
        while (at < data.size()) {
            const size_t length = strnlen(text + at, data.size() - at);
            if (length > 0) {
                const std::string entry(text + at, length);
                entries.push_back(reading == Reading::Used && value.form->entriesExpanded ? Expand(entry, encoding)
                                                                                          : entry);
            }
            at += length + 1;
        }
        return;
    }
    case Kind::Choice: {
        if (!IsString(type)) {
            settings->problems.push_back(valueName + " is not a string value; ignored");
            return;
        }
        const std::string choice = Expand(std::string(text, strnlen(text, data.size())), encoding);
        if (!choice.empty() && !SetText(value, choice, settings))
            settings->problems.push_back(valueName + " \"" + choice + "\" is not " + Alternatives(ChoiceNames(value)) +
                                         "; " + value.defaultText + " is used");
        return;
    }
    }
}

// The AppExit key's values named by an exit code. A value that is no action
// adds a problem and the default action stands for that code.
void ReadExitCodes(HKEY parameters, base::TextEncoding encoding, Settings* settings)
{
    platform::RegKey subkey;
    if (platform::RegOpenKeyExA(parameters, kAppExit, 0, KEY_QUERY_VALUE, subkey.put()) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char name[256] = {};
        DWORD nameLength = sizeof name;
        const LONG listed =
            platform::RegEnumValueA(subkey.get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (listed == ERROR_MORE_DATA)
            continue; // a name this long is no exit code
        if (listed != ERROR_SUCCESS)
            break;
        DWORD code = 0;
        if (!IsExitCodeName(name) || !ParseNumber(name, &code))
            continue;
        DWORD type = 0;
        std::vector<BYTE> data;
        if (!ReadRaw(subkey.get(), name, &type, &data, encoding))
            continue;
        const char* text = reinterpret_cast<const char*>(data.data());
        const std::string choice = IsString(type) ? std::string(text, strnlen(text, data.size())) : std::string();
        ExitAction action = ExitAction::Restart;
        if (!ParseExitAction(choice, &action)) {
            settings->problems.push_back(std::string(kAppExit) + "\\" + name + " \"" + choice + "\" is not " +
                                         Alternatives(ChoiceNames(*FindValue(kAppExit))) +
                                         "; the default action is used for code " + name);
            continue;
        }
        settings->exitByCode.emplace_back(code, action);
    }
    std::sort(settings->exitByCode.begin(), settings->exitByCode.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

LONG ReadAll(const std::string& serviceName, Reading reading, base::TextEncoding encoding, Settings* settings)
{
    platform::RegKey key;
    // Values are read from the key itself; a subkey is opened by its name,
    // which needs no right of the key.
    const LONG opened =
        OpenKey(HKEY_LOCAL_MACHINE, scm::ParametersKeyPath(serviceName), KEY_QUERY_VALUE, &key, encoding);
    if (opened != ERROR_SUCCESS)
        return opened;
    for (const Value& value : Table()) {
        // Its default follows a value read before it.
        if (value.defaultFrom)
            SetText(value, TextOf(*FindValue(value.defaultFrom), *settings), settings);
        ReadValue(key.get(), value, reading, encoding, settings);
    }
    ReadExitCodes(key.get(), encoding, settings);
    ReadHooks(key.get(), reading == Reading::Used, encoding, &settings->hooks, &settings->refusedHooks,
              &settings->problems);
    return ERROR_SUCCESS;
}

} // namespace

bool ParseNumber(const std::string& text, DWORD* value)
{
    return base::ParseDecimal(text, MAXDWORD, value);
}

bool ParseNumber64(const std::string& text, ULONGLONG* value)
{
    return base::ParseDecimal64(text, ~0ULL, value);
}

bool IsEnvironmentEntry(const std::string& entry)
{
    return entry.size() > 1 && entry.find('=', 1) != std::string::npos;
}

namespace
{
size_t IndexOf(const Value& value)
{
    return static_cast<size_t>(&value - Table().data());
}

// Writes one value from its text form (already checked); an empty text removes it.
LONG WriteValue(HKEY parameters, const Value& value, const std::string& text)
{
    platform::RegKey subkey;
    HKEY key = parameters;
    const char* name = value.name;
    if (value.inSubkey) {
        const LONG created = platform::RegCreateKeyExA(parameters, value.name, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                                       subkey.put(), nullptr);
        if (created != ERROR_SUCCESS)
            return created;
        key = subkey.get();
        name = nullptr;
    }
    if (text.empty()) {
        LONG deleted = platform::RegDeleteValueA(key, name);
        if ((deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) && value.high)
            deleted = platform::RegDeleteValueA(key, value.high);
        return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
    }
    Settings parsed;
    SetText(value, text, &parsed);
    switch (value.kind()) {
    case Kind::Text: {
        // As it is, or in the value's own shape (a CPU list at its shortest).
        const std::string stored = TextOf(value, parsed);
        return platform::RegSetValueExA(key, name, 0, value.type, reinterpret_cast<const BYTE*>(stored.c_str()),
                                        static_cast<DWORD>(stored.size() + 1));
    }
    case Kind::Number: {
        const LONG written = WriteDword(key, name, parsed.*std::get<DWORD Settings::*>(value.field));
        if (written != ERROR_SUCCESS || !value.high)
            return written;
        return WriteDword(key, value.high, parsed.*HighOf(value));
    }
    case Kind::List:
        return WriteMultiString(key, name, parsed.*std::get<std::vector<std::string> Settings::*>(value.field));
    case Kind::Choice: {
        const std::string choice = TextOf(value, parsed);
        return platform::RegSetValueExA(key, name, 0, value.type, reinterpret_cast<const BYTE*>(choice.c_str()),
                                        static_cast<DWORD>(choice.size() + 1));
    }
    }
    return ERROR_INVALID_PARAMETER;
}
} // namespace

bool ParseExitAction(const std::string& text, ExitAction* action)
{
    for (size_t i = 0; i < std::size(kExitNames); ++i) {
        if (lstrcmpiA(text.c_str(), kExitNames[i]) == 0) {
            *action = static_cast<ExitAction>(i);
            return true;
        }
    }
    return false;
}

ExitAction ExitActionFor(const Settings& settings, DWORD code)
{
    for (const auto& [exitCode, action] : settings.exitByCode)
        if (exitCode == code)
            return action;
    return settings.exit;
}

bool IsExitCodeName(const std::string& name)
{
    DWORD code = 0;
    return ParseNumber(name, &code);
}

const char* ExitActionName(ExitAction action)
{
    return kExitNames[static_cast<size_t>(action)];
}

std::string WithoutQuotes(const std::string& path)
{
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        return path.substr(1, path.size() - 2);
    return path;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return std::string();
    // "C:\prog.exe": the root keeps its backslash.
    if (slash == 2 && path[1] == ':')
        return path.substr(0, 3);
    return path.substr(0, slash);
}

Settings::Settings()
{
    for (const Value& value : Table())
        SetText(value, value.defaultText, this);
}

const std::vector<Value>& Values()
{
    return Table();
}

const Value* FindValue(const std::string& name)
{
    for (const Value& value : Table())
        if (name == value.name)
            return &value;
    return nullptr;
}

const Value* FindValueNoCase(const std::string& name)
{
    for (const Value& value : Table())
        if (lstrcmpiA(name.c_str(), value.name) == 0)
            return &value;
    return nullptr;
}

bool CheckStoredValue(const Value& row, DWORD type, const std::string& text, DWORD number,
                      const std::vector<std::string>& list, std::string* takes)
{
    return row.form->checkStored(row, type, text, number, list, takes);
}

const Value* FindWord(const std::string& word)
{
    for (const Value& value : Table())
        if (value.word && word == value.word)
            return &value;
    return nullptr;
}

const std::vector<std::string>& ChoiceNames(const Value& value)
{
    // Suicide is read, as the other wrapper writes it, but not offered: it
    // ends the host as a crash would, for the SCM's recovery to act on.
    static const std::vector<std::string> exitNames(std::begin(kExitNames), std::end(kExitNames) - 1);
    static const std::vector<std::string> none;
    return value.kind() == Kind::Choice ? exitNames : none;
}

DWORD Settings::*HighOf(const Value& value)
{
    return std::get<DWORD Settings::*>(FindValue(value.high)->field);
}

std::string TextOf(const Value& value, const Settings& settings)
{
    return value.form->textOf(value, settings);
}

bool SetText(const Value& value, const std::string& text, Settings* settings)
{
    return value.form->setText(value, text, settings);
}

void SettingsChange::Set(const char* valueName, const std::string& text)
{
    const Value* value = FindValue(valueName);
    if (!value)
        return;
    const size_t index = IndexOf(*value);
    for (auto& entry : m_texts) {
        if (entry.first == index) {
            entry.second = text;
            return;
        }
    }
    m_texts.emplace_back(index, text);
    std::sort(m_texts.begin(), m_texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

const std::string* SettingsChange::Find(const char* valueName) const
{
    for (const auto& entry : m_texts)
        if (lstrcmpiA(Table()[entry.first].name, valueName) == 0)
            return &entry.second;
    return nullptr;
}

std::vector<std::pair<const Value*, std::string>> SettingsChange::Entries() const
{
    std::vector<std::pair<const Value*, std::string>> entries;
    for (const auto& entry : m_texts)
        entries.emplace_back(&Table()[entry.first], entry.second);
    return entries;
}

LONG ReadSettings(const std::string& serviceName, Settings* settings, base::TextEncoding encoding)
{
    const LONG read = ReadAll(serviceName, Reading::Used, encoding, settings);
    // The folder and the files are taken as the other wrapper takes them: a
    // path written in quotes names the path inside them.
    for (std::string Settings::*path :
         {&Settings::directory, &Settings::stdinPath, &Settings::stdoutPath, &Settings::stderrPath})
        settings->*path = WithoutQuotes(settings->*path);
    if (read == ERROR_SUCCESS && settings->directory.empty())
        settings->directory = FolderOf(settings->application);
    return read;
}

bool IsHostedImagePath(const std::string& imagePath)
{
    return scm::IsHostedCommandLine(scm::ParseCommandLine(imagePath, scm::kScmCommandLine, scm::IsExistingFile));
}

LONG ReadStoredSettings(const std::string& serviceName, StoredSettings* stored)
{
    // Problems are not reported here: the fields show what the host would use.
    const LONG read = ReadAll(serviceName, Reading::Stored, base::TextEncoding::Ansi, stored);
    stored->problems.clear();
    return read;
}

namespace
{
LONG Fail(const char** failedValue, const char* name, LONG code)
{
    if (failedValue)
        *failedValue = name;
    return code;
}
} // namespace

LONG CheckSettingsChange(const SettingsChange& change, const char** failedValue)
{
    for (const auto& [value, text] : change.Entries()) {
        Settings parsed;
        if (text.empty() ? value->required : !SetText(*value, text, &parsed))
            return Fail(failedValue, value->name, ERROR_INVALID_PARAMETER);
    }
    return ERROR_SUCCESS;
}

LONG OpenParametersFor(const std::string& serviceName, const SettingsChange& change, platform::RegKey* key,
                       const char** failedValue, base::TextEncoding encoding)
{
    // Setting and removing values; a value kept in a subkey may have to make it.
    REGSAM access = KEY_SET_VALUE;
    for (const auto& entry : change.Entries())
        if (entry.first->inSubkey)
            access |= KEY_CREATE_SUB_KEY;
    const std::string path = scm::ParametersKeyPath(serviceName);
    LONG opened = OpenKey(HKEY_LOCAL_MACHINE, path, access, key, encoding);
    // Made only when missing: an existing key is not touched before the first value is written.
    if (opened == ERROR_FILE_NOT_FOUND)
        opened = CreateKey(HKEY_LOCAL_MACHINE, path, access, key, nullptr, encoding);
    return opened == ERROR_SUCCESS ? opened : Fail(failedValue, "Parameters", opened);
}

LONG WriteSettingsChange(HKEY parameters, const SettingsChange& change, const char** failedValue)
{
    for (const auto& [value, text] : change.Entries()) {
        const LONG written = WriteValue(parameters, *value, text);
        if (written != ERROR_SUCCESS)
            return Fail(failedValue, value->name, written);
    }
    return ERROR_SUCCESS;
}

LONG WriteSettingsChange(const std::string& serviceName, const SettingsChange& change, const char** failedValue)
{
    // Nothing is written of a change that cannot be written whole.
    LONG code = CheckSettingsChange(change, failedValue);
    if (code != ERROR_SUCCESS)
        return code;
    platform::RegKey key;
    code = OpenParametersFor(serviceName, change, &key, failedValue);
    if (code != ERROR_SUCCESS)
        return code;
    return WriteSettingsChange(key.get(), change, failedValue);
}

LONG OpenParameters(const std::string& serviceName, bool create, platform::RegKey* key, base::TextEncoding encoding)
{
    const std::string path = scm::ParametersKeyPath(serviceName);
    if (!create)
        return OpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WRITE, key, encoding);
    return CreateKey(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WRITE, key, nullptr, encoding);
}

LONG SetValue(HKEY key, const char* valueName, DWORD type, const std::string& data, base::TextEncoding encoding)
{
    if (encoding == base::TextEncoding::Ansi)
        return platform::RegSetValueExA(key, valueName, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                        static_cast<DWORD>(data.size()));
    const std::wstring name = base::Utf8ToWide(valueName);
    if (!IsStringType(type))
        return platform::RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                        static_cast<DWORD>(data.size()));
    const std::wstring text = base::Utf8ToWide(data);
    return platform::RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.data()),
                                    static_cast<DWORD>(text.size() * sizeof(wchar_t)));
}

LONG WriteString(HKEY parameters, const char* valueName, const std::string& value, base::TextEncoding encoding)
{
    return SetValue(parameters, valueName, REG_EXPAND_SZ, std::string(value.c_str(), value.size() + 1), encoding);
}

LONG WriteDword(HKEY parameters, const char* valueName, DWORD value, base::TextEncoding encoding)
{
    return SetValue(parameters, valueName, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value),
                    encoding);
}

LONG WriteMultiString(HKEY parameters, const char* valueName, const std::vector<std::string>& entries,
                      base::TextEncoding encoding)
{
    std::string list;
    for (const std::string& entry : entries) {
        if (!entry.empty())
            list.append(entry.c_str(), strnlen(entry.c_str(), entry.size())).push_back('\0');
    }
    list.push_back('\0');
    return SetValue(parameters, valueName, REG_MULTI_SZ, list, encoding);
}

LONG WriteExitAction(HKEY parameters, ExitAction action)
{
    return WriteValue(parameters, *FindValue(kAppExit), ExitActionName(action));
}

} // namespace hosted
