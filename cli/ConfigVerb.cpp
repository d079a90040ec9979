// korvaldc config: a service's whole configuration, read as the properties
// window reads it; what the system cannot report is null, never guessed.
#include <nlohmann/json.hpp>

#include <optional>

#include "cli/HostedWords.h"
#include "cli/OptionWords.h"
#include "cli/Output.h"
#include "cli/ServiceSession.h"
#include "cli/Verbs.h"
#include "services/commands/ConfigMessages.h"
#include "services/commands/ControlMessages.h"
#include "services/hosting/HostedSettings.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"
#include "services/scm/ServicePath.h"
#include "services/hosting/ServiceProgram.h"

namespace
{
using Json = nlohmann::ordered_json;

Json Text(const std::string& text)
{
    return Json(AnsiToUtf8(text));
}

Json Word(const std::string& word)
{
    return word.empty() ? Json() : Json(word);
}

Json Names(const std::vector<std::string>& names)
{
    Json array = Json::array();
    for (const std::string& name : names)
        array.push_back(AnsiToUtf8(name));
    return array;
}

// An automatic start is "auto" or "delayed"; which one, only a system that
// reports the delayed flag can say.
std::string StartWordOf(const ServiceConfig& config)
{
    if (config.startType != SERVICE_AUTO_START)
        return StartWord(config.startType, false);
    if (!config.delayedAutoStart.Available())
        return std::string();
    return StartWord(config.startType, config.delayedAutoStart.value);
}

// The texts a user names freely, as the SCM keeps them, in UTF-8: read through
// the wide query, so that a character outside the ANSI code page is shown as
// it is rather than as the narrow call's "?".
struct FreeTexts {
    std::string display;
    std::string path;
    std::string account;
};

FreeTexts FreeTextsOf(SC_HANDLE service, const ServiceConfig& config)
{
    ScmRecord record;
    if (QueryConfigW(service, &record) != ERROR_SUCCESS)
        return {AnsiToUtf8(config.displayName), AnsiToUtf8(config.binaryPath), AnsiToUtf8(config.account)};
    const auto& wide = record.As<QUERY_SERVICE_CONFIGW>();
    const auto text = [](const wchar_t* value) { return value ? base::WideToUtf8(value) : std::string(); };
    return {text(wide.lpDisplayName), text(wide.lpBinaryPathName), text(wide.lpServiceStartName)};
}

// The host's settings as the host would use them (expanded, defaults filled
// in); nothing for a service the host does not run.
std::optional<hosted::Settings> HostedSettingsOf(const std::string& name, const std::string& imagePath)
{
    hosted::Settings settings;
    if (!hosted::IsHostedImagePath(imagePath) || hosted::ReadSettings(name, &settings) != ERROR_SUCCESS)
        return std::nullopt;
    return settings;
}

Json Hosted(const std::optional<hosted::Settings>& settings)
{
    if (!settings)
        return Json();
    Json object;
    for (const hosted::Value& value : hosted::Values())
        if (value.jsonKey)
            object[value.jsonKey] = HostedJson(value, *settings);
    return object;
}

std::string Shown(const std::string& text)
{
    return text.empty() ? "(none)" : text;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return Shown(text);
}

// The hosted program's settings as the host will use them, one line each.
void PrintHosted(const hosted::Settings& settings)
{
    for (const hosted::Value& value : hosted::Values())
        if (value.label)
            PrintLine(AnsiToUtf8("Hosted " + std::string(value.label) + ": " + HostedShown(value, settings)));
    // A value the host cannot use, with the default it takes instead.
    for (const std::string& problem : settings.problems)
        PrintLine(AnsiToUtf8("Hosted setting ignored: " + problem));
}
} // namespace

int RunConfig(const std::string& name, bool json)
{
    ServiceSession session;
    const DWORD opened = OpenServiceSession(
        name, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG, [](DWORD error) { return OpenServiceErrorText(error).str(); },
        session);
    if (opened != ERROR_SUCCESS)
        return static_cast<int>(opened);
    ServiceConfig config;
    const DWORD read = ReadServiceConfig(session.service.get(), name, &config);
    if (read != ERROR_SUCCESS)
        return Fail(read, AnsiToUtf8(ReadErrorText(read).str()));
    std::vector<std::string> dependents;
    const bool dependentsRead = FindDependents(name, config.loadOrderGroup, &dependents) == ERROR_SUCCESS;

    const std::string start = StartWordOf(config);
    const FreeTexts texts = FreeTextsOf(session.service.get(), config);
    const std::optional<hosted::Settings> hostedSettings = HostedSettingsOf(name, config.binaryPath);
    if (json) {
        Json document;
        document["name"] = Text(name);
        document["display"] = texts.display;
        document["description"] = config.description.Available() ? Text(config.description.value) : Json();
        document["path"] = texts.path;
        document["type"] = Word(ServiceTypeWord(config.serviceType));
        document["interactive"] = (config.serviceType & SERVICE_INTERACTIVE_PROCESS) != 0;
        document["start"] = Word(start);
        document["error"] = Word(ErrorControlWord(config.errorControl));
        document["account"] = texts.account;
        document["depends_on"] = Names(config.dependencies);
        document["dependents"] = dependentsRead ? Names(dependents) : Json();
        document["hosted"] = Hosted(hostedSettings);
        PrintLine(document.dump());
        return 0;
    }
    const std::string unknown = std::string("(") + kNotSupportedNote + ")";
    PrintLine("Name: " + AnsiToUtf8(name));
    PrintLine("Display name: " + texts.display);
    PrintLine("Description: " +
              (config.description.Available() ? Shown(AnsiToUtf8(config.description.value)) : unknown));
    PrintLine("Path: " + texts.path);
    PrintLine("Type: " + Shown(ServiceTypeWord(config.serviceType)) +
              ((config.serviceType & SERVICE_INTERACTIVE_PROCESS) ? ", interactive" : ""));
    PrintLine("Start: " + (start.empty() ? "auto " + unknown : start));
    PrintLine("Error control: " + Shown(ErrorControlWord(config.errorControl)));
    PrintLine("Account: " + Shown(texts.account));
    PrintLine(AnsiToUtf8("Depends on: " + Joined(config.dependencies)));
    PrintLine(AnsiToUtf8("Dependents: " + (dependentsRead ? Joined(dependents) : std::string("(not readable)"))));
    if (hostedSettings)
        PrintHosted(*hostedSettings);
    return 0;
}
