#include "services/settings/Catalogue.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "base/Decimal.h"
#include "base/Utf8.h"
#include "services/commands/ConfigMessages.h"
#include "services/scm/ConfigRules.h"
#include "services/scm/DependencyList.h"
#include "services/scm/ServicePath.h"
#include "services/scm/ServiceSecurity.h"
#include "services/settings/RecoveryWords.h"
#include "services/settings/SettingWords.h"
#include "services/settings/TriggerWords.h"

namespace settings
{
namespace
{
const DWORD kInteractive = SERVICE_INTERACTIVE_PROCESS;
const DWORD kNeverReset = 0xFFFFFFFFu;

// ---- korvaldc config ----

std::string Unknown()
{
    return std::string("(") + commands::kNotSupportedNote + ")";
}

std::string ShownText(const std::string& text)
{
    return text.empty() ? "(none)" : text;
}

Json Word(const std::string& word)
{
    return word.empty() ? Json() : Json(word);
}

// An automatic start is "auto" or "delayed"; which one, only a system that
// reports the delayed flag can say.
std::string StartWordOf(const scm::ServiceConfig& config)
{
    if (config.startType != SERVICE_AUTO_START)
        return StartWord(config.startType, false);
    if (!config.delayedAutoStart.Available())
        return std::string();
    return StartWord(config.startType, config.delayedAutoStart.value);
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return ShownText(text);
}

// The refusal of a setting the system does not keep.
template <class T> DWORD Unheld(const scm::ConfigItem<T>& item)
{
    return item.state == scm::ItemState::NotSupported ? item.error : 0;
}

// ---- The services file ----

struct ActionWord {
    const char* word;
    DWORD type;
};
const ActionWord kActionWords[] = {{"none", SC_ACTION_NONE},
                                   {"restart", SC_ACTION_RESTART},
                                   {"run", SC_ACTION_RUN_COMMAND},
                                   {"reboot", SC_ACTION_REBOOT}};

[[noreturn]] void Refuse(const std::string& problem, const std::string& key = std::string())
{
    throw FileProblem{key, problem};
}

std::string Text(const Json& value)
{
    if (!value.is_string())
        Refuse("takes a text.");
    return value.get<std::string>();
}

DWORD Number(const Json& value, DWORD max, const std::string& key = std::string())
{
    if (!value.is_number_unsigned() || value.get<unsigned long long>() > max)
        Refuse("takes a whole number from 0 to " + std::to_string(max) + ".", key);
    return static_cast<DWORD>(value.get<unsigned long long>());
}

bool Flag(const Json& value, const std::string& key = std::string())
{
    if (!value.is_boolean())
        Refuse("takes true or false.", key);
    return value.get<bool>();
}

std::vector<std::string> Texts(const Json& value)
{
    if (!value.is_array())
        Refuse("takes an array of texts.");
    std::vector<std::string> texts;
    for (const Json& item : value) {
        if (!item.is_string())
            Refuse("takes an array of texts.");
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

std::string Alternatives(const std::vector<std::string>& words)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

// The word of the file as one of `words`, turned into its value by `from`.
template <class T>
T WordOf(const Json& value, const std::vector<std::string>& words, bool (*from)(const std::string&, T&))
{
    T result{};
    if (!value.is_string() || std::find(words.begin(), words.end(), value.get<std::string>()) == words.end() ||
        !from(value.get<std::string>(), result))
        Refuse("takes " + Alternatives(words) + ".");
    return result;
}

bool TypeFromWord(const std::string& word, DWORD& type)
{
    return ServiceTypeFromWord(word, false, type);
}

RecoveryAction ReadAction(const std::string& key, const Json& value)
{
    if (!value.is_object())
        Refuse("takes an array of {\"action\", \"delay_ms\"}.", key);
    RecoveryAction action;
    bool named = false;
    for (const auto& item : value.items()) {
        if (item.key() == "action") {
            const ActionWord* found = nullptr;
            for (const ActionWord& row : kActionWords)
                if (item.value().is_string() && item.value().get<std::string>() == row.word)
                    found = &row;
            if (!found)
                Refuse("takes none, restart, run or reboot.", key + ".action");
            action.type = found->type;
            named = true;
        } else if (item.key() == "delay_ms") {
            action.delayMs = Number(item.value(), kMaxRecoveryDelayMs, key + ".delay_ms");
        } else {
            Refuse("unknown key.", key + "." + item.key());
        }
    }
    if (!named)
        Refuse("every action needs one: none, restart, run or reboot.", key + ".action");
    return action;
}

Recovery ReadRecovery(const Json& value)
{
    if (!value.is_object())
        Refuse("takes an object.");
    Recovery recovery;
    for (const auto& item : value.items()) {
        const std::string key = "recovery." + item.key();
        const Json& field = item.value();
        if (item.key() == "actions") {
            if (!field.is_array())
                Refuse("takes an array of {\"action\", \"delay_ms\"}.", key);
            recovery.actions.emplace();
            for (const Json& action : field)
                recovery.actions->push_back(ReadAction(key, action));
        } else if (item.key() == "reset_seconds") {
            // INFINITE: the count of failures is never reset.
            const bool never = field.is_number_unsigned() && field.get<unsigned long long>() == kNeverReset;
            recovery.resetSeconds = never ? kNeverReset : Number(field, kMaxResetSeconds, key);
        } else if (item.key() == "command") {
            if (!field.is_string())
                Refuse("takes a text.", key);
            recovery.command = field.get<std::string>();
        } else if (item.key() == "reboot_message") {
            if (!field.is_string())
                Refuse("takes a text.", key);
            recovery.rebootMessage = field.get<std::string>();
        } else if (item.key() == "on_non_crash_failures") {
            recovery.onNonCrashFailures = Flag(field, key);
        } else {
            Refuse("unknown key.", key);
        }
    }
    return recovery;
}

Json RecoveryJson(const Recovery& recovery)
{
    Json json = Json::object();
    if (recovery.actions) {
        json["actions"] = Json::array();
        for (const RecoveryAction& action : *recovery.actions) {
            Json row;
            for (const ActionWord& word : kActionWords)
                if (word.type == action.type)
                    row["action"] = word.word;
            row["delay_ms"] = action.delayMs;
            json["actions"].push_back(row);
        }
    }
    if (recovery.resetSeconds)
        json["reset_seconds"] = *recovery.resetSeconds;
    if (recovery.command)
        json["command"] = *recovery.command;
    if (recovery.rebootMessage)
        json["reboot_message"] = *recovery.rebootMessage;
    if (recovery.onNonCrashFailures)
        json["on_non_crash_failures"] = *recovery.onNonCrashFailures;
    return json;
}

Recovery RecoveryOf(const scm::ServiceConfig& config)
{
    Recovery recovery;
    if (config.failureActions.Available()) {
        const scm::FailureActions& actions = config.failureActions.value;
        recovery.actions.emplace();
        for (const scm::RecoveryAction& action : actions.actions)
            recovery.actions->push_back({static_cast<DWORD>(action.type), action.delay});
        recovery.resetSeconds = actions.resetPeriod;
        recovery.command = actions.command;
        recovery.rebootMessage = actions.rebootMessage;
    }
    if (config.failureActionsOnNonCrashFailures.Available())
        recovery.onNonCrashFailures = config.failureActionsOnNonCrashFailures.value;
    return recovery;
}

void RecoveryIntoDesired(const Recovery& recovery, const scm::ServiceConfig& current, scm::ServiceConfig& desired)
{
    if (current.failureActions.Available()) {
        scm::FailureActions& actions = desired.failureActions.value;
        if (recovery.actions) {
            actions.actions.clear();
            for (const RecoveryAction& action : *recovery.actions)
                actions.actions.push_back({static_cast<SC_ACTION_TYPE>(action.type), action.delayMs});
        }
        if (recovery.resetSeconds)
            actions.resetPeriod = *recovery.resetSeconds;
        if (recovery.command)
            actions.command = *recovery.command;
        if (recovery.rebootMessage)
            actions.rebootMessage = *recovery.rebootMessage;
        // The SCM keeps no reset period without actions: writing none clears it.
        if (actions.actions.empty())
            actions.resetPeriod = 0;
    }
    if (recovery.onNonCrashFailures && current.failureActionsOnNonCrashFailures.Available())
        desired.failureActionsOnNonCrashFailures.value = *recovery.onNonCrashFailures;
}

// ---- korvaldc set ----

std::string RecoveryFromWords(const std::vector<std::string>& v, const scm::ServiceConfig& current,
                              scm::ServiceConfig& desired)
{
    RecoveryWords words;
    std::string problem;
    if (!ParseRecoveryWords(v, words, problem))
        return problem;
    scm::FailureActions actions =
        current.failureActions.Available() ? current.failureActions.value : scm::FailureActions();
    actions.actions.clear();
    for (const RecoveryWords::Action& action : words.actions)
        actions.actions.push_back({action.type, action.delayMs});
    if (words.resetGiven)
        actions.resetPeriod = words.resetSeconds;
    if (words.commandGiven)
        actions.command = words.command;
    desired.failureActions.state = scm::ItemState::Read;
    desired.failureActions.value = actions;
    return std::string();
}

std::string DependenciesFromWords(const std::vector<std::string>& v, const scm::ServiceConfig&,
                                  scm::ServiceConfig& desired)
{
    std::vector<CString> entries(v.begin(), v.end());
    for (const CString& entry : entries)
        if (entry.IsEmpty() || entry == "+")
            return "A dependency needs a name.";
    const CString problem = scm::DependencyListProblem(entries);
    if (!problem.IsEmpty())
        return problem.str();
    desired.dependencies = v;
    return std::string();
}

std::string StartFromWords(const std::vector<std::string>& v, const scm::ServiceConfig& current,
                           scm::ServiceConfig& desired)
{
    StartChoice start;
    if (!StartFromWord(v[0], start))
        return "start takes boot, system, auto, delayed, demand or disabled.";
    desired.startType = start.startType;
    desired.delayedAutoStart.state = scm::ItemState::Read;
    desired.delayedAutoStart.value = start.delayed;
    // Unchanged where the system has no such item and none was asked for.
    if (!current.delayedAutoStart.Available() && !start.delayed)
        desired.delayedAutoStart = current.delayedAutoStart;
    return std::string();
}

// The rows. Lambdas without captures, so that each row is plain data.
const std::vector<Row>& Table()
{
    static const std::vector<Row> rows = {
        {.id = Id::DisplayName,
         .name = "display name",
         .parts = {scm::ConfigPart::Base},
         .differs = [](const scm::ServiceConfig& a,
                       const scm::ServiceConfig& b) { return a.displayName != b.displayName; },
         .setWord = "display",
         .fromWords = [](const std::vector<std::string>& v, const scm::ServiceConfig&,
                         scm::ServiceConfig& d) { return d.displayName = v[0], std::string(); },
         .jsonKey = "display",
         .json = [](const Shown& c) { return Json(c.displayName); },
         .label = "Display name",
         .text = [](const Shown& c) { return c.displayName; },
         .fileKey = "display",
         .fromFile = [](const Json& v, Wanted& w) { w.display = Text(v); },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.display)
                     e["display"] = *w.display;
             },
         .exported = [](const scm::ServiceConfig& c, bool, Wanted& w) { w.display = c.displayName; },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig&, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.display)
                     d.displayName = *w.display;
             },
         .windowLabel = "Display name"},
        {.id = Id::Description,
         .name = "description",
         .parts = {scm::ConfigPart::Description},
         .differs =
             [](const scm::ServiceConfig& current, const scm::ServiceConfig& desired) {
                 return desired.description.Available() && current.description.value != desired.description.value;
             },
         .setWord = "description",
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig&, scm::ServiceConfig& d) {
                 d.description.state = scm::ItemState::Read;
                 d.description.value = v[0];
                 return std::string();
             },
         .jsonKey = "description",
         .json = [](const Shown& c) { return c.description.Available() ? Json(c.description.value) : Json(); },
         .label = "Description",
         .text = [](const Shown& c) { return c.description.Available() ? ShownText(c.description.value) : Unknown(); },
         .fileKey = "description",
         .fromFile = [](const Json& v, Wanted& w) { w.description = v.is_null() ? std::string() : Text(v); },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.description)
                     e["description"] = *w.description;
             },
         .exported =
             [](const scm::ServiceConfig& c, bool, Wanted& w) {
                 if (c.description.Available())
                     w.description = c.description.value;
             },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig&, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.description) {
                     d.description.state = scm::ItemState::Read;
                     d.description.value = *w.description;
                 }
             },
         .windowLabel = "Description"},
        {.id = Id::Path,
         .name = "path",
         .parts = {scm::ConfigPart::Base},
         .differs = [](const scm::ServiceConfig& a,
                       const scm::ServiceConfig& b) { return a.binaryPath != b.binaryPath; },
         .setWord = "path",
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig&, scm::ServiceConfig& d) {
                 d.binaryPath = scm::ServicePathForScm(v[0].c_str(), d.serviceType, scm::IsExistingFile).str();
                 return std::string();
             },
         .jsonKey = "path",
         .json = [](const Shown& c) { return Json(c.binaryPath); },
         .label = "Path",
         .text = [](const Shown& c) { return c.binaryPath; },
         .fileKey = "path",
         .fromFile =
             [](const Json& v, Wanted& w) {
                 w.path = Text(v);
                 if (w.path->empty())
                     Refuse("a path cannot be empty.");
             },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.path)
                     e["path"] = *w.path;
             },
         // A hosted service's is the host's, chosen where it is installed.
         .exported =
             [](const scm::ServiceConfig& c, bool hosted, Wanted& w) {
                 if (!hosted)
                     w.path = c.binaryPath;
             },
         // Quoted as korvaldc set and install quote it, so that a second run
         // compares the path the SCM was given.
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig&, scm::ServiceConfig& d, bool (*fileExists)(const char*)) {
                 if (w.path)
                     d.binaryPath = scm::ServicePathForScm(w.path->c_str(), d.serviceType, fileExists).str();
             },
         .last = true,
         .windowLabel = "Path to executable",
         .takesEffectAtStart = true},
        {.id = Id::Type,
         .name = "type",
         .parts = {scm::ConfigPart::Base},
         .differs =
             [](const scm::ServiceConfig& a, const scm::ServiceConfig& b) {
                 return (a.serviceType & ~kInteractive) != (b.serviceType & ~kInteractive);
             },
         .setWord = "type",
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig& current, scm::ServiceConfig& d) {
                 const bool interactive = (current.serviceType & kInteractive) != 0;
                 if (!ServiceTypeFromWord(v[0], interactive, d.serviceType))
                     return std::string("type takes own, shared, driver or filesystem.");
                 return std::string();
             },
         .jsonKey = "type",
         .json = [](const Shown& c) { return Word(ServiceTypeWord(c.serviceType)); },
         .label = "Type",
         .text =
             [](const Shown& c) {
                 return ShownText(ServiceTypeWord(c.serviceType)) +
                        ((c.serviceType & kInteractive) ? ", interactive" : "");
             },
         .fileKey = "type",
         .fromFile = [](const Json& v, Wanted& w) { w.type = WordOf<DWORD>(v, ServiceTypeWords(), TypeFromWord); },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.type)
                     e["type"] = Word(ServiceTypeWord(*w.type));
             },
         .exported = [](const scm::ServiceConfig& c, bool, Wanted& w) { w.type = c.serviceType & ~kInteractive; },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig& current, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.type)
                     d.serviceType = *w.type | (current.serviceType & kInteractive);
             },
         .windowLabel = "Service type",
         .takesEffectAtStart = true},
        {.id = Id::Interactive,
         .name = "interactive flag",
         .parts = {scm::ConfigPart::Base},
         .differs =
             [](const scm::ServiceConfig& a, const scm::ServiceConfig& b) {
                 return (a.serviceType & kInteractive) != (b.serviceType & kInteractive);
             },
         .setWord = "interactive",
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig& current, scm::ServiceConfig& d) {
                 if (v[0] != "on" && v[0] != "off")
                     return std::string("interactive takes on or off.");
                 d.serviceType =
                     v[0] == "on" ? (current.serviceType | kInteractive) : (current.serviceType & ~kInteractive);
                 return std::string();
             },
         // The text shows it on the type's line.
         .jsonKey = "interactive",
         .json = [](const Shown& c) { return Json((c.serviceType & kInteractive) != 0); },
         .fileKey = "interactive",
         .fromFile = [](const Json& v, Wanted& w) { w.interactive = Flag(v); },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.interactive)
                     e["interactive"] = *w.interactive;
             },
         .exported = [](const scm::ServiceConfig& c, bool,
                        Wanted& w) { w.interactive = (c.serviceType & kInteractive) != 0; },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig&, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.interactive)
                     d.serviceType = *w.interactive ? (d.serviceType | kInteractive) : (d.serviceType & ~kInteractive);
             },
         .windowLabel = "Allow service to interact with desktop",
         .takesEffectAtStart = true},
        {.id = Id::Start,
         .name = "start type",
         .parts = {scm::ConfigPart::Base, scm::ConfigPart::DelayedStart},
         .differs =
             [](const scm::ServiceConfig& current, const scm::ServiceConfig& desired) {
                 return current.startType != desired.startType ||
                        (desired.delayedAutoStart.Available() &&
                         current.delayedAutoStart.value != desired.delayedAutoStart.value);
             },
         .setWord = "start",
         .fromWords = StartFromWords,
         .jsonKey = "start",
         .json = [](const Shown& c) { return Word(StartWordOf(c)); },
         .label = "Start",
         .text =
             [](const Shown& c) {
                 const std::string start = StartWordOf(c);
                 return start.empty() ? "auto " + Unknown() : start;
             },
         .fileKey = "start",
         .fromFile =
             [](const Json& v, Wanted& w) {
                 const StartChoice start = WordOf<StartChoice>(v, StartWords(), StartFromWord);
                 w.start = start.startType;
                 w.delayed = start.delayed;
             },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.start)
                     e["start"] = Word(StartWord(*w.start, w.delayed));
             },
         .exported =
             [](const scm::ServiceConfig& c, bool, Wanted& w) {
                 w.start = c.startType;
                 w.delayed =
                     c.startType == SERVICE_AUTO_START && c.delayedAutoStart.Available() && c.delayedAutoStart.value;
             },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig& current, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (!w.start)
                     return;
                 d.startType = *w.start;
                 if (current.delayedAutoStart.Available())
                     d.delayedAutoStart.value = w.delayed;
             },
         .windowLabel = "Startup type"},
        {.id = Id::ErrorControl,
         .name = "error control",
         .parts = {scm::ConfigPart::Base},
         .differs = [](const scm::ServiceConfig& a,
                       const scm::ServiceConfig& b) { return a.errorControl != b.errorControl; },
         .setWord = "error",
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig&, scm::ServiceConfig& d) {
                 if (!ErrorControlFromWord(v[0], d.errorControl))
                     return std::string("error takes ignore, normal, severe or critical.");
                 return std::string();
             },
         .jsonKey = "error",
         .json = [](const Shown& c) { return Word(ErrorControlWord(c.errorControl)); },
         .label = "Error control",
         .text = [](const Shown& c) { return ShownText(ErrorControlWord(c.errorControl)); },
         .fileKey = "error",
         .fromFile = [](const Json& v,
                        Wanted& w) { w.error = WordOf<DWORD>(v, ErrorControlWords(), ErrorControlFromWord); },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.error)
                     e["error"] = Word(ErrorControlWord(*w.error));
             },
         .exported = [](const scm::ServiceConfig& c, bool, Wanted& w) { w.error = c.errorControl; },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig&, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.error)
                     d.errorControl = *w.error;
             },
         .windowLabel = "Error control"},
        {.id = Id::Group,
         .name = "load order group",
         .parts = {scm::ConfigPart::Base},
         .differs = [](const scm::ServiceConfig& a,
                       const scm::ServiceConfig& b) { return a.loadOrderGroup != b.loadOrderGroup; },
         .fileKey = "group",
         .fromFile = [](const Json& v, Wanted& w) { w.group = Text(v); },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.group)
                     e["group"] = *w.group;
             },
         .exported = [](const scm::ServiceConfig& c, bool, Wanted& w) { w.group = c.loadOrderGroup; },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig&, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.group)
                     d.loadOrderGroup = *w.group;
             }},
        {.id = Id::Account,
         .name = "account",
         .parts = {scm::ConfigPart::Base},
         .differs = [](const scm::ServiceConfig& a, const scm::ServiceConfig& b) { return a.account != b.account; },
         .setWord = "account",
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig&, scm::ServiceConfig& d) {
                 d.account = AccountForScm(v[0]);
                 return std::string();
             },
         .jsonKey = "account",
         .json = [](const Shown& c) { return Json(c.account); },
         .label = "Account",
         .text = [](const Shown& c) { return ShownText(c.account); },
         .fileKey = "account",
         .fromFile =
             [](const Json& v, Wanted& w) {
                 w.account = Text(v);
                 if (w.account->empty())
                     Refuse("an account cannot be empty.");
             },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.account)
                     e["account"] = *w.account;
             },
         .exported =
             [](const scm::ServiceConfig& c, bool, Wanted& w) {
                 w.account = c.account.empty() ? std::string(scm::kLocalSystemAccount) : c.account;
             },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig&, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.account)
                     d.account = AccountForScm(*w.account);
             },
         .windowLabel = "Log on as",
         .takesEffectAtStart = true},
        // The password goes with the account and is never read back: the file
        // names the environment variable that holds it. korvaldc set takes it
        // with the account (--password-stdin).
        {.id = Id::Password,
         .name = "password",
         .parts = {scm::ConfigPart::Base},
         .differs = [](const scm::ServiceConfig&, const scm::ServiceConfig&) { return false; },
         .fileKey = "password_env",
         .fromFile =
             [](const Json& v, Wanted& w) {
                 w.passwordEnvGiven = true;
                 if (!v.is_null())
                     w.passwordEnv = Text(v);
                 if (w.passwordEnv && w.passwordEnv->empty())
                     Refuse("takes the name of an environment variable, or null.");
             },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.passwordEnvGiven)
                     e["password_env"] = w.passwordEnv ? Json(*w.passwordEnv) : Json();
             },
         .exported =
             [](const scm::ServiceConfig&, bool, Wanted& w) {
                 if (w.account && AccountNeedsPassword(*w.account))
                     w.passwordEnvGiven = true;
             },
         .takesEffectAtStart = true},
        {.id = Id::Dependencies,
         .name = "dependencies",
         .parts = {scm::ConfigPart::Base},
         .differs = [](const scm::ServiceConfig& a,
                       const scm::ServiceConfig& b) { return a.dependencies != b.dependencies; },
         .setWord = "depend",
         .oneValue = false,
         .fromWords = DependenciesFromWords,
         .jsonKey = "depends_on",
         .json =
             [](const Shown& c) {
                 Json array = Json::array();
                 for (const std::string& name : c.dependencies)
                     array.push_back(name);
                 return array;
             },
         .label = "Depends on",
         .text =
             [](const Shown& c) {
                 std::string text;
                 for (const std::string& name : c.dependencies)
                     text += (text.empty() ? "" : ", ") + name;
                 return ShownText(text);
             },
         .fileKey = "depends_on",
         .fromFile =
             [](const Json& v, Wanted& w) {
                 w.dependsOn = Texts(v);
                 for (const std::string& dependency : *w.dependsOn)
                     if (dependency.empty() || dependency == "+")
                         Refuse("a dependency needs a name.");
             },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (!w.dependsOn)
                     return;
                 e["depends_on"] = Json::array();
                 for (const std::string& name : *w.dependsOn)
                     e["depends_on"].push_back(name);
             },
         .exported = [](const scm::ServiceConfig& c, bool, Wanted& w) { w.dependsOn = c.dependencies; },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig&, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.dependsOn)
                     d.dependencies = *w.dependsOn;
             },
         .windowLabel = "Dependencies"},
        {.id = Id::Recovery,
         .name = "recovery",
         .parts = {scm::ConfigPart::FailureActions},
         .differs =
             [](const scm::ServiceConfig& current, const scm::ServiceConfig& desired) {
                 return desired.failureActions.Available() &&
                        !(current.failureActions.value == desired.failureActions.value);
             },
         .setWord = "recovery",
         .oneValue = false,
         .fromWords = RecoveryFromWords,
         .fileKey = "recovery",
         .fromFile = [](const Json& v, Wanted& w) { w.recovery = ReadRecovery(v); },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.recovery)
                     e["recovery"] = RecoveryJson(*w.recovery);
             },
         // Its object carries the flag's row too.
         .exported =
             [](const scm::ServiceConfig& c, bool, Wanted& w) {
                 if (c.failureActions.Available() || c.failureActionsOnNonCrashFailures.Available())
                     w.recovery = RecoveryOf(c);
             },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig& current, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.recovery)
                     RecoveryIntoDesired(*w.recovery, current, d);
             },
         .windowLabel = "Recovery"},
        {.id = Id::RecoveryFlag,
         .name = "actions for stops with errors",
         .parts = {scm::ConfigPart::FailureActionsFlag},
         .differs =
             [](const scm::ServiceConfig& current, const scm::ServiceConfig& desired) {
                 return desired.failureActionsOnNonCrashFailures.Available() &&
                        current.failureActionsOnNonCrashFailures.value !=
                            desired.failureActionsOnNonCrashFailures.value;
             },
         .fileKey = "recovery",
         .windowLabel = "Enable actions for stops with errors"},
        {.id = Id::SidType,
         .name = "SID type",
         .parts = {scm::ConfigPart::SidType},
         .differs =
             [](const scm::ServiceConfig& current, const scm::ServiceConfig& desired) {
                 return desired.sidType.Available() && current.sidType.value != desired.sidType.value;
             },
         .setWord = "sid-type",
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig&, scm::ServiceConfig& d) {
                 DWORD type = 0;
                 if (!SidTypeFromWord(v[0], type))
                     return std::string("sid-type takes none, unrestricted or restricted.");
                 d.sidType = {scm::ItemState::Read, 0, type};
                 return std::string();
             },
         .jsonKey = "sid_type",
         .json = [](const Shown& c) { return c.sidType.Available() ? Word(SidTypeWord(c.sidType.value)) : Json(); },
         .label = "SID type",
         .text =
             [](const Shown& c) { return c.sidType.Available() ? ShownText(SidTypeWord(c.sidType.value)) : Unknown(); },
         .fileKey = "sid_type",
         .fromFile = [](const Json& v, Wanted& w) { w.sidType = WordOf<DWORD>(v, SidTypeWords(), SidTypeFromWord); },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.sidType)
                     e["sid_type"] = Word(SidTypeWord(*w.sidType));
             },
         .exported =
             [](const scm::ServiceConfig& c, bool, Wanted& w) {
                 if (c.sidType.Available())
                     w.sidType = c.sidType.value;
             },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig& current, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.sidType && current.sidType.Available())
                     d.sidType.value = *w.sidType;
             },
         .refusal = [](const Wanted& w,
                       const scm::ServiceConfig& current) { return w.sidType ? Unheld(current.sidType) : DWORD(0); },
         .windowLabel = "SID type",
         .takesEffectAtStart = true},
        {.id = Id::Privileges,
         .name = "required privileges",
         .parts = {scm::ConfigPart::Privileges},
         .differs =
             [](const scm::ServiceConfig& current, const scm::ServiceConfig& desired) {
                 return desired.requiredPrivileges.Available() &&
                        current.requiredPrivileges.value != desired.requiredPrivileges.value;
             },
         .setWord = "privileges",
         .oneValue = false,
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig&, scm::ServiceConfig& d) {
                 std::vector<std::string> names;
                 std::string problem;
                 if (v.empty() || !PrivilegesFromWords(v, names, problem))
                     return v.empty() ? std::string("privileges takes privilege names, or none.") : problem;
                 d.requiredPrivileges = {scm::ItemState::Read, 0, names};
                 return std::string();
             },
         .jsonKey = "required_privileges",
         .json =
             [](const Shown& c) {
                 if (!c.requiredPrivileges.Available())
                     return Json();
                 Json array = Json::array();
                 for (const std::string& name : c.requiredPrivileges.value)
                     array.push_back(name);
                 return array;
             },
         .label = "Required privileges",
         .text =
             [](const Shown& c) {
                 return c.requiredPrivileges.Available() ? Joined(c.requiredPrivileges.value) : Unknown();
             },
         .fileKey = "required_privileges",
         .fromFile =
             [](const Json& v, Wanted& w) {
                 std::vector<std::string> names;
                 std::string problem;
                 const std::vector<std::string> given = Texts(v);
                 if (!given.empty() && !PrivilegesFromWords(given, names, problem))
                     Refuse(problem);
                 w.requiredPrivileges = names;
             },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (!w.requiredPrivileges)
                     return;
                 e["required_privileges"] = Json::array();
                 for (const std::string& name : *w.requiredPrivileges)
                     e["required_privileges"].push_back(name);
             },
         .exported =
             [](const scm::ServiceConfig& c, bool, Wanted& w) {
                 if (c.requiredPrivileges.Available())
                     w.requiredPrivileges = c.requiredPrivileges.value;
             },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig& current, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.requiredPrivileges && current.requiredPrivileges.Available())
                     d.requiredPrivileges.value = *w.requiredPrivileges;
             },
         .refusal =
             [](const Wanted& w, const scm::ServiceConfig& current) {
                 return w.requiredPrivileges ? Unheld(current.requiredPrivileges) : DWORD(0);
             },
         .windowLabel = "Required privileges",
         .takesEffectAtStart = true},
        {.id = Id::Preshutdown,
         .name = "preshutdown time",
         .parts = {scm::ConfigPart::Preshutdown},
         .differs =
             [](const scm::ServiceConfig& current, const scm::ServiceConfig& desired) {
                 return desired.preshutdownTimeout.Available() &&
                        current.preshutdownTimeout.value != desired.preshutdownTimeout.value;
             },
         .setWord = "preshutdown",
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig&, scm::ServiceConfig& d) {
                 DWORD ms = 0;
                 if (v[0].size() > 10 || !base::ParseDecimal(v[0], MAXDWORD, &ms))
                     return std::string("preshutdown takes a whole number of milliseconds from 0 to 4294967295.");
                 d.preshutdownTimeout = {scm::ItemState::Read, 0, ms};
                 return std::string();
             },
         .jsonKey = "preshutdown_ms",
         .json =
             [](const Shown& c) {
                 return c.preshutdownTimeout.Available() ? Json(c.preshutdownTimeout.value) : Json();
             },
         .label = "Preshutdown time",
         .text =
             [](const Shown& c) {
                 return c.preshutdownTimeout.Available() ? std::to_string(c.preshutdownTimeout.value) + " ms"
                                                         : Unknown();
             },
         .fileKey = "preshutdown_ms",
         .fromFile = [](const Json& v, Wanted& w) { w.preshutdownMs = Number(v, MAXDWORD); },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.preshutdownMs)
                     e["preshutdown_ms"] = *w.preshutdownMs;
             },
         .exported =
             [](const scm::ServiceConfig& c, bool, Wanted& w) {
                 if (c.preshutdownTimeout.Available())
                     w.preshutdownMs = c.preshutdownTimeout.value;
             },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig& current, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.preshutdownMs && current.preshutdownTimeout.Available())
                     d.preshutdownTimeout.value = *w.preshutdownMs;
             },
         .refusal =
             [](const Wanted& w, const scm::ServiceConfig& current) {
                 return w.preshutdownMs ? Unheld(current.preshutdownTimeout) : DWORD(0);
             },
         .windowLabel = "Preshutdown time (ms)"},
        {.id = Id::Triggers,
         .name = "triggers",
         .parts = {scm::ConfigPart::Triggers},
         .differs =
             [](const scm::ServiceConfig& current, const scm::ServiceConfig& desired) {
                 return desired.triggers.Available() && !(current.triggers.value == desired.triggers.value);
             },
         .setWord = "trigger",
         .oneValue = false,
         // set's words are in the ANSI code page; the rule reads UTF-8.
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig&, scm::ServiceConfig& d) {
                 std::vector<std::string> lines;
                 for (const std::string& word : v)
                     lines.push_back(base::AnsiToUtf8(word));
                 std::vector<scm::ServiceTrigger> triggers;
                 std::string problem, ansi;
                 if (!TriggersFromWords(lines, triggers, problem))
                     return base::Utf8ToAnsi(problem, &ansi) ? ansi : problem;
                 d.triggers = {scm::ItemState::Read, 0, triggers};
                 return std::string();
             },
         .jsonKey = "triggers",
         .json =
             [](const Shown& c) {
                 if (!c.triggers.Available())
                     return Json();
                 Json array = Json::array();
                 for (const scm::ServiceTrigger& trigger : c.triggers.value)
                     array.push_back(TriggerJson(trigger));
                 return array;
             },
         .label = "Triggers",
         // One line a trigger: the first beside the label, the others below it.
         .text =
             [](const Shown& c) {
                 if (!c.triggers.Available())
                     return Unknown();
                 std::string text;
                 for (const scm::ServiceTrigger& trigger : c.triggers.value)
                     text += (text.empty() ? "" : "\n  ") + WordsOfTrigger(trigger);
                 return ShownText(text);
             },
         .fileKey = "triggers",
         .fromFile =
             [](const Json& v, Wanted& w) {
                 if (!v.is_array())
                     Refuse("takes an array of objects {\"action\", \"type\", \"subtype\", \"data\"}.");
                 w.triggers.emplace();
                 for (const Json& item : v) {
                     scm::ServiceTrigger trigger;
                     std::string key, problem;
                     if (!TriggerFromJson(item, trigger, key, problem))
                         Refuse(problem, key.empty() ? std::string() : "triggers." + key);
                     w.triggers->push_back(trigger);
                 }
             },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (!w.triggers)
                     return;
                 e["triggers"] = Json::array();
                 for (const scm::ServiceTrigger& trigger : *w.triggers)
                     e["triggers"].push_back(TriggerJson(trigger));
             },
         .exported =
             [](const scm::ServiceConfig& c, bool, Wanted& w) {
                 if (c.triggers.Available())
                     w.triggers = c.triggers.value;
             },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig& current, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.triggers && current.triggers.Available())
                     d.triggers.value = *w.triggers;
             },
         .refusal = [](const Wanted& w,
                       const scm::ServiceConfig& current) { return w.triggers ? Unheld(current.triggers) : DWORD(0); },
         .windowLabel = "Triggers"},
        // The DACL alone, in the system's spelling; the owner and the group
        // are read only to tell whether the system keeps a descriptor at all.
        // The SCM checks it at every open: it takes effect at once.
        {.id = Id::Security,
         .name = "security descriptor",
         .parts = {scm::ConfigPart::Security},
         .differs =
             [](const scm::ServiceConfig& current, const scm::ServiceConfig& desired) {
                 return desired.security.Available() && current.security.value != desired.security.value;
             },
         .setWord = "security",
         .fromWords =
             [](const std::vector<std::string>& v, const scm::ServiceConfig&, scm::ServiceConfig& d) {
                 std::string canonical, problem;
                 if (scm::CanonicalDacl(v[0], &canonical, &problem) != ERROR_SUCCESS)
                     return "security " + problem;
                 d.security = {scm::ItemState::Read, 0, canonical};
                 return std::string();
             },
         .jsonKey = "security",
         .json = [](const Shown& c) { return c.security.Available() ? Json(c.security.value) : Json(); },
         .label = "Security",
         .text = [](const Shown& c) { return c.security.Available() ? c.security.value : Unknown(); },
         .fileKey = "security",
         .fromFile =
             [](const Json& v, Wanted& w) {
                 std::string canonical, problem;
                 if (scm::CanonicalDacl(Text(v), &canonical, &problem) != ERROR_SUCCESS)
                     Refuse(problem);
                 w.security = canonical;
             },
         .toFile =
             [](const Wanted& w, Json& e) {
                 if (w.security)
                     e["security"] = *w.security;
             },
         .exported =
             [](const scm::ServiceConfig& c, bool, Wanted& w) {
                 if (c.security.Available())
                     w.security = c.security.value;
             },
         .intoDesired =
             [](const Wanted& w, const scm::ServiceConfig& current, scm::ServiceConfig& d, bool (*)(const char*)) {
                 if (w.security && current.security.Available())
                     d.security.value = *w.security;
             },
         .refusal = [](const Wanted& w,
                       const scm::ServiceConfig& current) { return w.security ? Unheld(current.security) : DWORD(0); },
         .windowLabel = "Security (SDDL)"},
    };
    return rows;
}
} // namespace

const std::vector<Row>& Rows()
{
    return Table();
}

const Row* FindSetWord(const std::string& word)
{
    for (const Row& row : Rows())
        if (row.setWord && word == row.setWord)
            return &row;
    return nullptr;
}

const Row& RowOf(Id id)
{
    for (const Row& row : Rows())
        if (row.id == id)
            return row;
    throw std::logic_error("a setting without its row");
}

std::string SetWords()
{
    std::string words;
    for (const Row& row : Rows())
        if (row.setWord)
            words += (words.empty() ? "" : ", ") + std::string(row.setWord);
    return words;
}

scm::ServiceConfig DesiredConfig(const Wanted& wanted, const scm::ServiceConfig& current,
                                 bool (*fileExists)(const char* path))
{
    scm::ServiceConfig desired = current;
    for (const bool last : {false, true})
        for (const Row& row : Rows())
            if (row.intoDesired && row.last == last)
                row.intoDesired(wanted, current, desired, fileExists);
    return desired;
}

std::vector<std::string> ChangedFileKeys(const scm::ServiceConfig& current, const scm::ServiceConfig& desired)
{
    std::vector<std::string> keys;
    for (const Row& row : Rows())
        if (row.fileKey && row.differs(current, desired) &&
            std::find(keys.begin(), keys.end(), row.fileKey) == keys.end())
            keys.push_back(row.fileKey);
    return keys;
}

bool TakesEffectAtStart(const std::string& fileKey)
{
    return std::any_of(Rows().begin(), Rows().end(),
                       [&](const Row& row) { return row.takesEffectAtStart && row.fileKey && fileKey == row.fileKey; });
}

bool AccountNeedsPassword(const std::string& account)
{
    return scm::AccountTakesPassword(account);
}

std::string AccountForScm(const std::string& account)
{
    return scm::AccountNameForScm(scm::AccountKindOf(account), account);
}

} // namespace settings
