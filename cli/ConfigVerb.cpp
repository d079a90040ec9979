// korvaldc config: a service's whole configuration, read as the properties
// window reads it; what the system cannot report is null, never guessed.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <utility>

#include "cli/HostedWords.h"
#include "cli/Output.h"
#include "cli/ServiceSession.h"
#include "cli/Verbs.h"
#include "services/commands/ConfigMessages.h"
#include "services/commands/ControlMessages.h"
#include "services/hosting/HostedSettings.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"
#include "services/scm/ServicePath.h"
#include "services/scm/ServiceSecurity.h"
#include "services/hosting/ServiceProgram.h"
#include "services/settings/Catalogue.h"

namespace
{
using Json = nlohmann::ordered_json;

Json Text(const std::string& text)
{
    return Json(AnsiToUtf8(text));
}

Json Names(const std::vector<std::string>& names)
{
    Json array = Json::array();
    for (const std::string& name : names)
        array.push_back(AnsiToUtf8(name));
    return array;
}

// The configuration as read, with every text in UTF-8: the ones a user names
// freely read through the wide query, so that a character outside the ANSI
// code page is shown as it is rather than as the narrow call's "?".
settings::Shown ShownOf(SC_HANDLE service, const scm::ServiceConfig& config)
{
    settings::Shown shown = config;
    shown.description.value = AnsiToUtf8(config.description.value);
    for (std::string& name : shown.dependencies)
        name = AnsiToUtf8(name);
    scm::ScmRecord record;
    if (scm::QueryConfigW(service, &record) != ERROR_SUCCESS) {
        shown.displayName = AnsiToUtf8(config.displayName);
        shown.binaryPath = AnsiToUtf8(config.binaryPath);
        shown.account = AnsiToUtf8(config.account);
        return shown;
    }
    const auto& wide = record.As<QUERY_SERVICE_CONFIGW>();
    const auto text = [](const wchar_t* value) { return value ? base::WideToUtf8(value) : std::string(); };
    shown.displayName = text(wide.lpDisplayName);
    shown.binaryPath = text(wide.lpBinaryPathName);
    shown.account = text(wide.lpServiceStartName);
    return shown;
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

// The hooks that are stored, in the pairs' order: each with its command as
// the host will run it, or null for one the host refuses (not a string).
std::vector<std::pair<const hosted::HookName*, const std::string*>> StoredHooks(const hosted::Settings& settings)
{
    std::vector<std::pair<const hosted::HookName*, const std::string*>> hooks;
    for (const hosted::HookName& name : hosted::HookNames()) {
        const std::string* command = hosted::FindCommand(settings.hooks, name);
        const bool refused =
            std::find(settings.refusedHooks.begin(), settings.refusedHooks.end(), &name) != settings.refusedHooks.end();
        if (command || refused)
            hooks.emplace_back(&name, command);
    }
    return hooks;
}

Json Hosted(const std::optional<hosted::Settings>& settings)
{
    if (!settings)
        return Json();
    Json object;
    for (const hosted::Value& value : hosted::Values())
        if (value.jsonKey)
            object[value.jsonKey] = HostedJson(value, *settings);
    // Under a key of their own, apart from the AppEvents value of the same
    // name (the former events file), and only when one is stored, so that a
    // service without hooks reads as it always did.
    Json hooks = Json::object();
    for (const auto& [hook, command] : StoredHooks(*settings))
        hooks[hosted::HookText(*hook)] = command ? Text(*command) : Json();
    if (!hooks.empty())
        object["hooks"] = hooks;
    return object;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "(none)" : text;
}

// The hosted program's settings as the host will use them, one line each.
void PrintHosted(const hosted::Settings& settings)
{
    for (const hosted::Value& value : hosted::Values())
        if (value.label)
            PrintLine(AnsiToUtf8("Hosted " + std::string(value.label) + ": " + HostedShown(value, settings)));
    for (const auto& [hook, command] : StoredHooks(settings))
        PrintLine(AnsiToUtf8("Hosted hook " + hosted::HookText(*hook) + ": " +
                             (command ? *command : std::string("(not run: not a string value)"))));
    // A value the host cannot use, with the default it takes instead.
    for (const std::string& problem : settings.problems)
        PrintLine(AnsiToUtf8("Hosted setting ignored: " + problem));
}
} // namespace

int RunConfig(const std::string& name, bool json)
{
    ServiceSession session;
    const DWORD opened = OpenServiceSession(
        name, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG,
        [](DWORD error) { return commands::OpenServiceErrorText(error).str(); }, session);
    if (opened != ERROR_SUCCESS)
        return static_cast<int>(opened);
    scm::ServiceConfig config;
    const DWORD read = scm::ReadServiceConfig(session.service.get(), name, &config);
    if (read != ERROR_SUCCESS)
        return Fail(read, AnsiToUtf8(commands::ReadErrorText(read).str()));
    config.security = scm::ReadServiceSecurity(session.scManager.get(), name);
    std::vector<std::string> dependents;
    const bool dependentsRead = scm::FindDependents(name, config.loadOrderGroup, &dependents) == ERROR_SUCCESS;

    const settings::Shown shown = ShownOf(session.service.get(), config);
    const std::optional<hosted::Settings> hostedSettings = HostedSettingsOf(name, config.binaryPath);
    if (json) {
        Json document;
        document["name"] = Text(name);
        for (const settings::Row& row : settings::Rows())
            if (row.jsonKey)
                document[row.jsonKey] = row.json(shown);
        document["dependents"] = dependentsRead ? Names(dependents) : Json();
        document["hosted"] = Hosted(hostedSettings);
        PrintLine(document.dump());
        return 0;
    }
    PrintLine("Name: " + AnsiToUtf8(name));
    for (const settings::Row& row : settings::Rows())
        if (row.label)
            PrintLine(std::string(row.label) + ": " + row.text(shown));
    PrintLine(AnsiToUtf8("Dependents: " + (dependentsRead ? Joined(dependents) : std::string("(not readable)"))));
    if (hostedSettings)
        PrintHosted(*hostedSettings);
    return 0;
}
