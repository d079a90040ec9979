#include "properties/PropertiesForm.h"

#include <algorithm>
#include <stdexcept>

#include "base/Utf8.h"
#include "services/settings/Catalogue.h"
#include "services/settings/SettingWords.h"
#include "services/settings/TriggerWords.h"
#include "services/scm/ServicePath.h"
#include "services/scm/ServiceParameters.h"
#include "services/scm/ServiceSecurity.h"

namespace
{
const SC_ACTION_TYPE kRecoveryTypes[] = {SC_ACTION_NONE, SC_ACTION_RESTART, SC_ACTION_RUN_COMMAND, SC_ACTION_REBOOT};
const DWORD kSecondsPerDay = 24 * 60 * 60;
const DWORD kMsPerMinute = 60 * 1000;
// What the form shows for the restart delay when no action has one.
const DWORD kDefaultRestartMinutes = 1;

// The action the SCM takes at the n-th failure: past the list, the last one again.
SC_ACTION_TYPE ActionAt(const std::vector<scm::RecoveryAction>& actions, size_t n)
{
    if (actions.empty())
        return SC_ACTION_NONE;
    return actions[n < actions.size() ? n : actions.size() - 1].type;
}
const DWORD kSidTypes[] = {SERVICE_SID_TYPE_NONE, SERVICE_SID_TYPE_UNRESTRICTED, SERVICE_SID_TYPE_RESTRICTED};
} // namespace

const char kPreshutdownInvalid[] = "Enter a whole number of milliseconds from 0 to 4294967295.";

int SidTypeIndex(DWORD sidType)
{
    for (int i = 0; i < 3; ++i)
        if (kSidTypes[i] == sidType)
            return i;
    return 0;
}

DWORD SidTypeOfIndex(int index)
{
    return index >= 0 && index < 3 ? kSidTypes[index] : SERVICE_SID_TYPE_NONE;
}

bool PrivilegeNames(const std::string& typed, std::vector<std::string>* names, std::string* problem)
{
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = typed.find_first_not_of(" \t,", at)) != std::string::npos) {
        const size_t end = typed.find_first_of(" \t,", at);
        words.push_back(typed.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    std::vector<std::string> found;
    if (!words.empty() && !settings::PrivilegesFromWords(words, found, *problem))
        return false;
    if (names)
        *names = found;
    return true;
}

bool PreshutdownMs(const std::string& typed, DWORD* ms)
{
    DWORD value = 0;
    if (!scm::ParseBoundedNumber(typed, MAXDWORD, &value))
        return false;
    if (ms)
        *ms = value;
    return true;
}

bool TriggerLines(const std::string& typed, std::vector<scm::ServiceTrigger>* triggers, std::string* problem)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= typed.size()) {
        const size_t end = std::min(typed.find('\n', at), typed.size());
        const std::string line = typed.substr(at, end - at);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos)
            lines.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
        at = end + 1;
    }
    // The window's text is in the ANSI code page; the rule reads UTF-8.
    for (std::string& line : lines)
        line = base::AnsiToUtf8(line);
    std::vector<scm::ServiceTrigger> found;
    if (!lines.empty() && !settings::TriggersFromWords(lines, found, *problem)) {
        std::string ansi;
        if (base::Utf8ToAnsi(*problem, &ansi))
            *problem = ansi;
        return false;
    }
    if (triggers)
        *triggers = found;
    return true;
}

bool SecurityText(const std::string& typed, std::string* sddl, std::string* problem)
{
    std::string canonical;
    if (scm::CanonicalDacl(typed, &canonical, problem) != ERROR_SUCCESS)
        return false;
    if (sddl)
        *sddl = canonical;
    return true;
}

int RecoveryActionIndex(SC_ACTION_TYPE type)
{
    for (int i = 0; i < 4; ++i) {
        if (kRecoveryTypes[i] == type)
            return i;
    }
    return 0;
}

SC_ACTION_TYPE RecoveryActionType(int index)
{
    return index >= 0 && index < 4 ? kRecoveryTypes[index] : SC_ACTION_NONE;
}

PropertiesForm FormFromConfig(const scm::ServiceConfig& config)
{
    PropertiesForm form;
    form.displayName = config.displayName;
    form.description = config.description.value;
    form.path = config.binaryPath;
    form.typeIndex = scm::ServiceTypeIndex(config.serviceType);
    form.interactive = (config.serviceType & SERVICE_INTERACTIVE_PROCESS) != 0;
    form.startIndex =
        scm::StartTypeIndex(config.startType, config.delayedAutoStart.Available() && config.delayedAutoStart.value);
    form.errorIndex = scm::ErrorControlIndex(config.errorControl);
    form.account = scm::AccountKindOf(config.account);
    if (form.account == scm::AccountKind::Named)
        form.accountName = config.account;
    form.dependencies = config.dependencies;

    const scm::FailureActions& failure = config.failureActions.value;
    for (size_t i = 0; i < 3; ++i)
        form.actions[i] = RecoveryActionIndex(ActionAt(failure.actions, i));
    form.resetDays = std::to_string(failure.resetPeriod / kSecondsPerDay);
    DWORD minutes = kDefaultRestartMinutes;
    for (const scm::RecoveryAction& action : failure.actions) {
        if (action.type != SC_ACTION_NONE) {
            minutes = action.delay / kMsPerMinute;
            break;
        }
    }
    form.restartMinutes = std::to_string(minutes);
    scm::SplitFailureCommand(failure.command, &form.program, &form.parameters);
    form.actionsOnNonCrashFailures = config.failureActionsOnNonCrashFailures.value;
    form.more.sidTypeIndex = SidTypeIndex(config.sidType.value);
    for (const std::string& name : config.requiredPrivileges.value)
        form.more.privileges += (form.more.privileges.empty() ? "" : " ") + name;
    form.more.preshutdownMs = std::to_string(config.preshutdownTimeout.value);
    // A trigger whose words hold a character the ANSI code page lacks is its
    // object with that character escaped, which reads back the same.
    for (const scm::ServiceTrigger& trigger : config.triggers.value) {
        std::string line;
        if (!base::Utf8ToAnsi(settings::WordsOfTrigger(trigger), &line))
            line = settings::TriggerJson(trigger).dump(-1, ' ', true);
        form.more.triggers += (form.more.triggers.empty() ? "" : "\r\n") + line;
    }
    form.more.security = config.security.value;
    return form;
}

namespace
{
// What an item's write needs beside the form: the recovery numbers, checked,
// and the unquoted-path rule's file test.
struct Checked {
    DWORD resetDays;
    DWORD restartMinutes;
    bool (*fileExists)(const char* path);
};

// The form's side of a configuration item: whether the user changed it (the
// form is compared, not the configuration, so that a value that reads back
// otherwise, a quoted path or "01" for "1", is not written unasked), how what
// was entered goes into the desired configuration, and how the entries are kept.
struct FormItem {
    settings::Id id;
    bool (*changed)(const PropertiesForm& loaded, const PropertiesForm& edited);
    void (*apply)(const PropertiesForm& edited, const Checked& checked, scm::ServiceConfig& desired);
    void (*keep)(const PropertiesForm& entered, PropertiesForm& shown);
};

const FormItem kItems[] = {
    {settings::Id::DisplayName,
     [](const PropertiesForm& a, const PropertiesForm& b) { return a.displayName != b.displayName; },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) { d.displayName = e.displayName; },
     [](const PropertiesForm& e, PropertiesForm& s) { s.displayName = e.displayName; }},
    {settings::Id::Type, [](const PropertiesForm& a, const PropertiesForm& b) { return a.typeIndex != b.typeIndex; },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         const DWORD interactive = d.serviceType & SERVICE_INTERACTIVE_PROCESS;
         DWORD type = d.serviceType & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS);
         scm::MapServiceType(e.typeIndex, FALSE, type);
         d.serviceType = type | interactive;
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.typeIndex = e.typeIndex; }},
    {settings::Id::Interactive,
     [](const PropertiesForm& a, const PropertiesForm& b) { return a.interactive != b.interactive; },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         d.serviceType = e.interactive ? (d.serviceType | SERVICE_INTERACTIVE_PROCESS)
                                       : (d.serviceType & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS));
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.interactive = e.interactive; }},
    {settings::Id::Path, [](const PropertiesForm& a, const PropertiesForm& b) { return a.path != b.path; },
     [](const PropertiesForm& e, const Checked& c, scm::ServiceConfig& d) {
         d.binaryPath = scm::ServicePathForScm(e.path.c_str(), d.serviceType, c.fileExists).str();
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.path = e.path; }},
    // The start type list holds the base start type and the delayed start.
    {settings::Id::Start, [](const PropertiesForm& a, const PropertiesForm& b) { return a.startIndex != b.startIndex; },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         DWORD startType = d.startType;
         bool delayed = false;
         if (scm::StartTypeFromIndex(e.startIndex, &startType, &delayed)) {
             d.startType = startType;
             if (d.delayedAutoStart.Available())
                 d.delayedAutoStart.value = delayed;
         }
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.startIndex = e.startIndex; }},
    {settings::Id::ErrorControl,
     [](const PropertiesForm& a, const PropertiesForm& b) { return a.errorIndex != b.errorIndex; },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         if (e.errorIndex >= 0)
             d.errorControl = static_cast<DWORD>(e.errorIndex);
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.errorIndex = e.errorIndex; }},
    {settings::Id::Account,
     [](const PropertiesForm& a, const PropertiesForm& b) {
         return a.account != b.account || a.accountName != b.accountName;
     },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         d.account = scm::AccountNameForScm(e.account, e.accountName);
     },
     [](const PropertiesForm& e, PropertiesForm& s) {
         s.account = e.account;
         s.accountName = e.accountName;
     }},
    {settings::Id::Dependencies,
     [](const PropertiesForm& a, const PropertiesForm& b) { return a.dependencies != b.dependencies; },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) { d.dependencies = e.dependencies; },
     [](const PropertiesForm& e, PropertiesForm& s) { s.dependencies = e.dependencies; }},
    {settings::Id::Description,
     [](const PropertiesForm& a, const PropertiesForm& b) { return a.description != b.description; },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) { d.description.value = e.description; },
     [](const PropertiesForm& e, PropertiesForm& s) { s.description = e.description; }},
    {settings::Id::Recovery, RecoveryChanged,
     [](const PropertiesForm& e, const Checked& c, scm::ServiceConfig& d) {
         scm::FailureActions& failure = d.failureActions.value;
         failure.resetPeriod = c.resetDays * kSecondsPerDay;
         failure.command = scm::JoinFailureCommand(e.program, e.parameters);
         failure.actions.clear();
         for (int i = 0; i < 3; ++i) {
             const SC_ACTION_TYPE type = RecoveryActionType(e.actions[i]);
             failure.actions.push_back({type, type == SC_ACTION_NONE ? 0 : c.restartMinutes * kMsPerMinute});
         }
     },
     [](const PropertiesForm& e, PropertiesForm& s) {
         for (int i = 0; i < 3; ++i)
             s.actions[i] = e.actions[i];
         s.resetDays = e.resetDays;
         s.restartMinutes = e.restartMinutes;
         s.program = e.program;
         s.parameters = e.parameters;
     }},
    {settings::Id::RecoveryFlag,
     [](const PropertiesForm& a, const PropertiesForm& b) {
         return a.actionsOnNonCrashFailures != b.actionsOnNonCrashFailures;
     },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         d.failureActionsOnNonCrashFailures.value = e.actionsOnNonCrashFailures;
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.actionsOnNonCrashFailures = e.actionsOnNonCrashFailures; }},
    {settings::Id::SidType,
     [](const PropertiesForm& a, const PropertiesForm& b) { return a.more.sidTypeIndex != b.more.sidTypeIndex; },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         d.sidType.value = SidTypeOfIndex(e.more.sidTypeIndex);
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.more.sidTypeIndex = e.more.sidTypeIndex; }},
    // Names typed otherwise ("sebackupprivilege, ") but meaning the same are no change.
    {settings::Id::Privileges,
     [](const PropertiesForm& a, const PropertiesForm& b) {
         std::vector<std::string> was, now;
         std::string problem;
         return !PrivilegeNames(a.more.privileges, &was, &problem) ||
                !PrivilegeNames(b.more.privileges, &now, &problem) || was != now;
     },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         std::string problem;
         PrivilegeNames(e.more.privileges, &d.requiredPrivileges.value, &problem);
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.more.privileges = e.more.privileges; }},
    {settings::Id::Preshutdown,
     [](const PropertiesForm& a, const PropertiesForm& b) {
         DWORD was = 0, now = 0;
         return !PreshutdownMs(a.more.preshutdownMs, &was) || !PreshutdownMs(b.more.preshutdownMs, &now) || was != now;
     },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         PreshutdownMs(e.more.preshutdownMs, &d.preshutdownTimeout.value);
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.more.preshutdownMs = e.more.preshutdownMs; }},
    // Lines typed otherwise (blank lines, blanks around) but meaning the same triggers are no change.
    {settings::Id::Triggers,
     [](const PropertiesForm& a, const PropertiesForm& b) {
         std::vector<scm::ServiceTrigger> was, now;
         std::string problem;
         return !TriggerLines(a.more.triggers, &was, &problem) || !TriggerLines(b.more.triggers, &now, &problem) ||
                !(was == now);
     },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         std::string problem;
         TriggerLines(e.more.triggers, &d.triggers.value, &problem);
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.more.triggers = e.more.triggers; }},
    // A DACL spelt otherwise but meaning the same is no change.
    {settings::Id::Security,
     [](const PropertiesForm& a, const PropertiesForm& b) {
         std::string was, now, problem;
         if (a.more.security == b.more.security)
             return false;
         return !SecurityText(a.more.security, &was, &problem) || !SecurityText(b.more.security, &now, &problem) ||
                was != now;
     },
     [](const PropertiesForm& e, const Checked&, scm::ServiceConfig& d) {
         std::string problem;
         SecurityText(e.more.security, &d.security.value, &problem);
     },
     [](const PropertiesForm& e, PropertiesForm& s) { s.more.security = e.more.security; }},
};

// The form's side of `id`. Every walk of the form looks up each item, so
// an item left without one fails at the first.
const FormItem& FormItemOf(settings::Id id)
{
    for (const FormItem& item : kItems)
        if (item.id == id)
            return item;
    throw std::logic_error("a configuration item without its place in the form");
}

bool WroteAll(const scm::WriteResult& result, const std::vector<scm::ConfigPart>& parts)
{
    for (scm::ConfigPart part : parts)
        if (!result.Wrote(part))
            return false;
    return true;
}
} // namespace

bool BaseFieldsChanged(const PropertiesForm& loaded, const PropertiesForm& edited)
{
    for (const settings::Row& row : settings::Rows())
        if (row.windowLabel && row.parts.front() == scm::ConfigPart::Base && FormItemOf(row.id).changed(loaded, edited))
            return true;
    return false;
}

bool RecoveryChanged(const PropertiesForm& loaded, const PropertiesForm& edited)
{
    for (int i = 0; i < 3; ++i) {
        if (loaded.actions[i] != edited.actions[i])
            return true;
    }
    return loaded.resetDays != edited.resetDays || loaded.restartMinutes != edited.restartMinutes ||
           loaded.program != edited.program || loaded.parameters != edited.parameters;
}

scm::ServiceConfig DesiredConfig(const scm::ServiceConfig& current, const PropertiesForm& loaded,
                                 const PropertiesForm& edited, DWORD resetDays, DWORD restartMinutes,
                                 bool (*fileExists)(const char* path))
{
    scm::ServiceConfig desired = current;
    const Checked checked{resetDays, restartMinutes, fileExists};
    // The path after the type, whose quoting depends on it.
    for (const bool last : {false, true}) {
        for (const settings::Row& row : settings::Rows()) {
            if (!row.windowLabel || row.last != last)
                continue;
            const FormItem& item = FormItemOf(row.id);
            if (item.changed(loaded, edited))
                item.apply(edited, checked, desired);
        }
    }
    return desired;
}

PropertiesForm KeepEntries(const PropertiesForm& reread, const PropertiesForm& loaded, const PropertiesForm& entered,
                           const scm::WriteResult& result, bool hostedWritten)
{
    PropertiesForm shown = reread;
    for (const settings::Row& row : settings::Rows()) {
        if (!row.windowLabel)
            continue;
        const FormItem& item = FormItemOf(row.id);
        if (!WroteAll(result, row.parts) && item.changed(loaded, entered))
            item.keep(entered, shown);
    }
    // Each hosted value is an item of its own.
    if (!hostedWritten) {
        for (const auto& [name, typed] : entered.hosted) {
            const auto before = loaded.hosted.find(name);
            if (before == loaded.hosted.end() || before->second != typed)
                shown.hosted[name] = typed;
        }
    }
    return shown;
}

HostedForm HostedFormFromSettings(const hosted::StoredSettings& stored)
{
    HostedForm form;
    for (const hosted::Value& value : hosted::Values())
        form[value.name] = hosted::TextOf(value, stored);
    return form;
}

hosted::SettingsChange HostedSettingsChange(const HostedForm& loaded, const HostedForm& edited)
{
    hosted::SettingsChange change;
    for (const hosted::Value& value : hosted::Values()) {
        const auto before = loaded.find(value.name);
        const auto after = edited.find(value.name);
        if (after == edited.end() || (before != loaded.end() && before->second == after->second))
            continue;
        std::string text = after->second;
        const bool chosen = value.kind() == hosted::Kind::Choice || value.form == &hosted::forms::Priority;
        if (chosen && text.empty())
            continue;
        if (value.kind() == hosted::Kind::Number) {
            std::string was;
            if (!HostedNumberText(value, after->second, &text))
                continue;
            if (before != loaded.end() && HostedNumberText(value, before->second, &was) && was == text)
                continue;
        }
        change.Set(value.name, text);
    }
    return change;
}

bool HostedNumberText(const hosted::Value& value, const std::string& typed, std::string* text)
{
    DWORD number = 0;
    if (value.form == &hosted::forms::Plain || value.form == &hosted::forms::Switch) {
        if (!scm::ParseBoundedNumber(typed, MAXDWORD, &number))
            return false;
        *text = std::to_string(number);
        return true;
    }
    // A size or a priority word: its own text form, as the value reads it.
    const size_t first = typed.find_first_not_of(" \t");
    const size_t last = typed.find_last_not_of(" \t");
    hosted::Settings parsed;
    if (first == std::string::npos || !hosted::SetText(value, typed.substr(first, last - first + 1), &parsed))
        return false;
    *text = hosted::TextOf(value, parsed);
    return true;
}
