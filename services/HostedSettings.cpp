#include "services/HostedSettings.h"

#include <cstring>

#include "services/CommandLine.h"
#include "services/ScmQueries.h"
#include "services/ServicePath.h"

namespace hosted
{

const char kApplication[] = "Application";
const char kAppDirectory[] = "AppDirectory";
const char kAppParameters[] = "AppParameters";
const char kAppStdout[] = "AppStdout";
const char kAppStderr[] = "AppStderr";
const char kAppRotateBytes[] = "AppRotateBytes";
const char kAppRotateFiles[] = "AppRotateFiles";
const char kAppEnvironmentExtra[] = "AppEnvironmentExtra";
const char kAppExit[] = "AppExit";
const char kAppRestartDelay[] = "AppRestartDelay";
const char kAppThrottle[] = "AppThrottle";
const char kAppStopMethodTimeout[] = "AppStopMethodTimeout";
const char kAppEvents[] = "AppEvents";

namespace
{
const char* const kExitNames[] = {"Restart", "Ignore", "Exit"};

// The value's type and bytes, however long; false when it is missing or cannot be read.
bool ReadRaw(HKEY key, const char* name, DWORD* type, std::vector<BYTE>* data)
{
    DWORD size = 0;
    LONG result = platform::RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
    // The value can grow between the two calls: ask again a few times.
    for (int attempt = 0; attempt < 4 && result == ERROR_SUCCESS; ++attempt) {
        data->assign(size + 2, 0);
        DWORD got = size;
        result = platform::RegQueryValueExA(key, name, nullptr, type, data->data(), &got);
        if (result == ERROR_SUCCESS) {
            data->resize(got);
            return true;
        }
        if (result == ERROR_MORE_DATA) {
            size = got > size ? got : size * 2 + 64;
            result = ERROR_SUCCESS;
        }
    }
    return false;
}

std::string Expand(const std::string& text)
{
    if (text.find('%') == std::string::npos)
        return text;
    std::string expanded(text.size() + 64, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD needed =
            ::ExpandEnvironmentStringsA(text.c_str(), &expanded[0], static_cast<DWORD>(expanded.size()));
        if (needed == 0)
            return text;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);
            return expanded;
        }
        expanded.assign(needed, '\0');
    }
    return text;
}

// The string as stored (cut at its first NUL), unexpanded; false when it is
// missing or not a string.
bool ReadRawString(HKEY key, const char* name, std::string* out, Settings* settings)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadRaw(key, name, &type, &data))
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        settings->problems.push_back(std::string(name) + " is not a string value; ignored");
        return false;
    }
    const char* text = reinterpret_cast<const char*>(data.data());
    *out = std::string(text, strnlen(text, data.size()));
    return true;
}

void ReadString(HKEY key, const char* name, std::string* out, Settings* settings)
{
    std::string raw;
    if (ReadRawString(key, name, &raw, settings))
        *out = Expand(raw);
}

void ReadDword(HKEY key, const char* name, DWORD* out, Settings* settings)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadRaw(key, name, &type, &data))
        return;
    if (type != REG_DWORD || data.size() != sizeof(DWORD)) {
        settings->problems.push_back(std::string(name) + " is not a DWORD value; the default " + std::to_string(*out) +
                                     " is used");
        return;
    }
    memcpy(out, data.data(), sizeof(DWORD));
}

void ReadMultiString(HKEY key, const char* name, std::vector<std::string>* out, Settings* settings)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadRaw(key, name, &type, &data))
        return;
    if (type != REG_MULTI_SZ && type != REG_SZ && type != REG_EXPAND_SZ) {
        settings->problems.push_back(std::string(name) + " is not a list of strings; ignored");
        return;
    }
    const char* text = reinterpret_cast<const char*>(data.data());
    size_t at = 0;
    while (at < data.size()) {
        const size_t length = strnlen(text + at, data.size() - at);
        if (length > 0)
            out->push_back(Expand(std::string(text + at, length)));
        at += length + 1;
    }
}

void ReadExitAction(HKEY parameters, Settings* settings)
{
    platform::RegKey exitKey;
    if (platform::RegOpenKeyExA(parameters, kAppExit, 0, KEY_QUERY_VALUE, exitKey.put()) != ERROR_SUCCESS)
        return;
    std::string text;
    const size_t before = settings->problems.size();
    ReadString(exitKey.get(), nullptr, &text, settings);
    if (settings->problems.size() != before || text.empty())
        return;
    if (!ParseExitAction(text, &settings->exit))
        settings->problems.push_back("AppExit \"" + text + "\" is not Restart, Ignore or Exit; Restart is used");
}
} // namespace

bool ParseExitAction(const std::string& text, ExitAction* action)
{
    for (size_t i = 0; i < 3; ++i) {
        if (lstrcmpiA(text.c_str(), kExitNames[i]) == 0) {
            *action = static_cast<ExitAction>(i);
            return true;
        }
    }
    return false;
}

const char* ExitActionName(ExitAction action)
{
    return kExitNames[static_cast<size_t>(action)];
}

std::string ParametersKeyPath(const std::string& serviceName)
{
    return ServiceKeyPath(serviceName) + "\\Parameters";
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

LONG ReadSettings(const std::string& serviceName, Settings* settings)
{
    platform::RegKey key;
    const LONG opened =
        platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, ParametersKeyPath(serviceName).c_str(), 0, KEY_READ, key.put());
    if (opened != ERROR_SUCCESS)
        return opened;
    ReadString(key.get(), kApplication, &settings->application, settings);
    ReadString(key.get(), kAppDirectory, &settings->directory, settings);
    if (settings->directory.empty())
        settings->directory = FolderOf(settings->application);
    ReadString(key.get(), kAppParameters, &settings->parameters, settings);
    ReadString(key.get(), kAppStdout, &settings->stdoutPath, settings);
    ReadString(key.get(), kAppStderr, &settings->stderrPath, settings);
    ReadDword(key.get(), kAppRotateBytes, &settings->rotateBytes, settings);
    ReadDword(key.get(), kAppRotateFiles, &settings->rotateFiles, settings);
    ReadMultiString(key.get(), kAppEnvironmentExtra, &settings->environment, settings);
    ReadExitAction(key.get(), settings);
    ReadDword(key.get(), kAppRestartDelay, &settings->restartDelay, settings);
    ReadDword(key.get(), kAppThrottle, &settings->throttle, settings);
    ReadDword(key.get(), kAppStopMethodTimeout, &settings->stopTimeout, settings);
    ReadString(key.get(), kAppEvents, &settings->eventsPath, settings);
    return ERROR_SUCCESS;
}

bool IsHostedImagePath(const std::string& imagePath)
{
    return IsHostedCommandLine(ParseCommandLine(imagePath, kScmCommandLine, IsExistingFile));
}

LONG ReadStoredSettings(const std::string& serviceName, StoredSettings* stored)
{
    platform::RegKey key;
    const LONG opened =
        platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, ParametersKeyPath(serviceName).c_str(), 0, KEY_READ, key.put());
    if (opened != ERROR_SUCCESS)
        return opened;
    // Problems are not reported here: the fields show what the host would use.
    Settings unused;
    ReadRawString(key.get(), kApplication, &stored->application, &unused);
    ReadRawString(key.get(), kAppDirectory, &stored->directory, &unused);
    ReadRawString(key.get(), kAppParameters, &stored->parameters, &unused);
    ReadRawString(key.get(), kAppStdout, &stored->stdoutPath, &unused);
    ReadRawString(key.get(), kAppStderr, &stored->stderrPath, &unused);
    ReadDword(key.get(), kAppRotateBytes, &stored->rotateBytes, &unused);
    ReadExitAction(key.get(), &unused);
    stored->exit = unused.exit;
    ReadDword(key.get(), kAppRestartDelay, &stored->restartDelay, &unused);
    return ERROR_SUCCESS;
}

LONG WriteSettingsChange(const std::string& serviceName, const SettingsChange& change, const char** failedValue)
{
    if (change.application && change.application->empty()) {
        if (failedValue)
            *failedValue = kApplication;
        return ERROR_INVALID_PARAMETER;
    }
    platform::RegKey key;
    LONG result = OpenParameters(serviceName, true, &key);
    if (result != ERROR_SUCCESS) {
        if (failedValue)
            *failedValue = "Parameters";
        return result;
    }
    const auto fail = [failedValue](const char* name, LONG code) {
        if (failedValue)
            *failedValue = name;
        return code;
    };
    const std::pair<const char*, const std::optional<std::string>*> strings[] = {
        {kApplication, &change.application}, {kAppDirectory, &change.directory}, {kAppParameters, &change.parameters},
        {kAppStdout, &change.stdoutPath},    {kAppStderr, &change.stderrPath},
    };
    for (const auto& [name, value] : strings) {
        if (!*value)
            continue;
        if (!(*value)->empty())
            result = WriteString(key.get(), name, **value);
        else if ((result = platform::RegDeleteValueA(key.get(), name)) == ERROR_FILE_NOT_FOUND)
            result = ERROR_SUCCESS;
        if (result != ERROR_SUCCESS)
            return fail(name, result);
    }
    if (change.rotateBytes && (result = WriteDword(key.get(), kAppRotateBytes, *change.rotateBytes)) != ERROR_SUCCESS)
        return fail(kAppRotateBytes, result);
    if (change.exit && (result = WriteExitAction(key.get(), *change.exit)) != ERROR_SUCCESS)
        return fail(kAppExit, result);
    if (change.restartDelay &&
        (result = WriteDword(key.get(), kAppRestartDelay, *change.restartDelay)) != ERROR_SUCCESS)
        return fail(kAppRestartDelay, result);
    return ERROR_SUCCESS;
}

LONG OpenParameters(const std::string& serviceName, bool create, platform::RegKey* key)
{
    const std::string path = ParametersKeyPath(serviceName);
    if (!create)
        return platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WRITE, key->put());
    return platform::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                     key->put(), nullptr);
}

LONG WriteString(HKEY parameters, const char* valueName, const std::string& value)
{
    return platform::RegSetValueExA(parameters, valueName, 0, REG_EXPAND_SZ,
                                    reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
}

LONG WriteDword(HKEY parameters, const char* valueName, DWORD value)
{
    return platform::RegSetValueExA(parameters, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                    sizeof value);
}

LONG WriteMultiString(HKEY parameters, const char* valueName, const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& entry : entries) {
        if (!entry.empty())
            list.append(entry.c_str(), strnlen(entry.c_str(), entry.size())).push_back('\0');
    }
    list.push_back('\0');
    return platform::RegSetValueExA(parameters, valueName, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                                    static_cast<DWORD>(list.size()));
}

LONG WriteExitAction(HKEY parameters, ExitAction action)
{
    platform::RegKey exitKey;
    const LONG created =
        platform::RegCreateKeyExA(parameters, kAppExit, 0, nullptr, 0, KEY_SET_VALUE, nullptr, exitKey.put(), nullptr);
    if (created != ERROR_SUCCESS)
        return created;
    const char* name = ExitActionName(action);
    return platform::RegSetValueExA(exitKey.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                                    static_cast<DWORD>(strlen(name) + 1));
}

} // namespace hosted
