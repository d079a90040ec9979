#include "properties/PropertiesForm.h"

#include "services/ServicePath.h"
#include "services/ServiceParameters.h"

namespace
{
const SC_ACTION_TYPE kRecoveryTypes[] = {SC_ACTION_NONE, SC_ACTION_RESTART, SC_ACTION_RUN_COMMAND, SC_ACTION_REBOOT};
const DWORD kSecondsPerDay = 24 * 60 * 60;
const DWORD kMsPerMinute = 60 * 1000;
// What the form shows for the restart delay when no action has one.
const DWORD kDefaultRestartMinutes = 1;

// The action the SCM takes at the n-th failure: past the list, the last one again.
SC_ACTION_TYPE ActionAt(const std::vector<RecoveryAction>& actions, size_t n)
{
    if (actions.empty())
        return SC_ACTION_NONE;
    return actions[n < actions.size() ? n : actions.size() - 1].type;
}
} // namespace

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

PropertiesForm FormFromConfig(const ServiceConfig& config)
{
    PropertiesForm form;
    form.displayName = config.displayName;
    form.description = config.description.value;
    form.path = config.binaryPath;
    form.typeIndex = ServiceTypeIndex(config.serviceType);
    form.interactive = (config.serviceType & SERVICE_INTERACTIVE_PROCESS) != 0;
    form.startIndex =
        StartTypeIndex(config.startType, config.delayedAutoStart.Available() && config.delayedAutoStart.value);
    form.errorIndex = ErrorControlIndex(config.errorControl);
    form.account = AccountKindOf(config.account);
    if (form.account == AccountKind::Named)
        form.accountName = config.account;
    form.dependencies = config.dependencies;

    const FailureActions& failure = config.failureActions.value;
    for (size_t i = 0; i < 3; ++i)
        form.actions[i] = RecoveryActionIndex(ActionAt(failure.actions, i));
    form.resetDays = std::to_string(failure.resetPeriod / kSecondsPerDay);
    DWORD minutes = kDefaultRestartMinutes;
    for (const RecoveryAction& action : failure.actions) {
        if (action.type != SC_ACTION_NONE) {
            minutes = action.delay / kMsPerMinute;
            break;
        }
    }
    form.restartMinutes = std::to_string(minutes);
    SplitFailureCommand(failure.command, &form.program, &form.parameters);
    form.actionsOnNonCrashFailures = config.failureActionsOnNonCrashFailures.value;
    return form;
}

bool BaseFieldsChanged(const PropertiesForm& loaded, const PropertiesForm& edited)
{
    return loaded.displayName != edited.displayName || loaded.path != edited.path ||
           loaded.typeIndex != edited.typeIndex || loaded.interactive != edited.interactive ||
           loaded.startIndex != edited.startIndex || loaded.errorIndex != edited.errorIndex ||
           loaded.account != edited.account || loaded.accountName != edited.accountName ||
           loaded.dependencies != edited.dependencies;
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

ServiceConfig DesiredConfig(const ServiceConfig& current, const PropertiesForm& loaded, const PropertiesForm& edited,
                            DWORD resetDays, DWORD restartMinutes, bool (*fileExists)(const char* path))
{
    ServiceConfig desired = current;
    if (edited.displayName != loaded.displayName)
        desired.displayName = edited.displayName;
    if (edited.typeIndex != loaded.typeIndex || edited.interactive != loaded.interactive) {
        DWORD type = current.serviceType & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS);
        MapServiceType(edited.typeIndex, FALSE, type);
        if (edited.interactive)
            type |= SERVICE_INTERACTIVE_PROCESS;
        desired.serviceType = type;
    }
    if (edited.path != loaded.path)
        desired.binaryPath = ServicePathForScm(edited.path.c_str(), desired.serviceType, fileExists).str();
    if (edited.startIndex != loaded.startIndex) {
        DWORD startType = current.startType;
        bool delayed = false;
        if (StartTypeFromIndex(edited.startIndex, &startType, &delayed)) {
            desired.startType = startType;
            if (desired.delayedAutoStart.Available())
                desired.delayedAutoStart.value = delayed;
        }
    }
    if (edited.errorIndex != loaded.errorIndex && edited.errorIndex >= 0)
        desired.errorControl = static_cast<DWORD>(edited.errorIndex);
    if (edited.account != loaded.account || edited.accountName != loaded.accountName)
        desired.account = AccountNameForScm(edited.account, edited.accountName);
    if (edited.dependencies != loaded.dependencies)
        desired.dependencies = edited.dependencies;
    if (edited.description != loaded.description)
        desired.description.value = edited.description;

    if (RecoveryChanged(loaded, edited)) {
        FailureActions& failure = desired.failureActions.value;
        failure.resetPeriod = resetDays * kSecondsPerDay;
        failure.command = JoinFailureCommand(edited.program, edited.parameters);
        failure.actions.clear();
        for (int i = 0; i < 3; ++i) {
            const SC_ACTION_TYPE type = RecoveryActionType(edited.actions[i]);
            failure.actions.push_back({type, type == SC_ACTION_NONE ? 0 : restartMinutes * kMsPerMinute});
        }
    }
    if (edited.actionsOnNonCrashFailures != loaded.actionsOnNonCrashFailures)
        desired.failureActionsOnNonCrashFailures.value = edited.actionsOnNonCrashFailures;
    return desired;
}

HostedForm HostedFormFromSettings(const hosted::StoredSettings& stored)
{
    HostedForm form;
    form.application = stored.application;
    form.directory = stored.directory;
    form.parameters = stored.parameters;
    form.stdoutPath = stored.stdoutPath;
    form.stderrPath = stored.stderrPath;
    form.exitIndex = static_cast<int>(stored.exit);
    form.restartDelay = std::to_string(stored.restartDelay);
    return form;
}

hosted::SettingsChange HostedSettingsChange(const HostedForm& loaded, const HostedForm& edited, DWORD restartDelay)
{
    hosted::SettingsChange change;
    const auto take = [](const std::string& before, const std::string& after, std::optional<std::string>* field) {
        if (after != before)
            *field = after;
    };
    take(loaded.application, edited.application, &change.application);
    take(loaded.directory, edited.directory, &change.directory);
    take(loaded.parameters, edited.parameters, &change.parameters);
    take(loaded.stdoutPath, edited.stdoutPath, &change.stdoutPath);
    take(loaded.stderrPath, edited.stderrPath, &change.stderrPath);
    if (edited.exitIndex != loaded.exitIndex && edited.exitIndex >= 0 && edited.exitIndex < 3)
        change.exit = static_cast<hosted::ExitAction>(edited.exitIndex);
    // "0100" and "100" are the same delay: only another number is a change.
    DWORD loadedDelay = 0;
    if (!ParseBoundedNumber(loaded.restartDelay, 0xFFFFFFFF, &loadedDelay) || loadedDelay != restartDelay)
        change.restartDelay = restartDelay;
    return change;
}

bool IsEmptyChange(const hosted::SettingsChange& change)
{
    return !change.application && !change.directory && !change.parameters && !change.stdoutPath && !change.stderrPath &&
           !change.rotateBytes && !change.exit && !change.restartDelay;
}

HostedForm KeepHostedEntries(const HostedForm& reread, const HostedForm& loaded, const HostedForm& entered)
{
    HostedForm shown = reread;
    const auto keep = [](const auto& before, const auto& typed, auto* field) {
        if (typed != before)
            *field = typed;
    };
    keep(loaded.application, entered.application, &shown.application);
    keep(loaded.directory, entered.directory, &shown.directory);
    keep(loaded.parameters, entered.parameters, &shown.parameters);
    keep(loaded.stdoutPath, entered.stdoutPath, &shown.stdoutPath);
    keep(loaded.stderrPath, entered.stderrPath, &shown.stderrPath);
    keep(loaded.exitIndex, entered.exitIndex, &shown.exitIndex);
    keep(loaded.restartDelay, entered.restartDelay, &shown.restartDelay);
    return shown;
}
