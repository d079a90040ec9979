#pragma once
// The properties window's form as plain values: what a configuration shows as,
// and the configuration the edited form asks for. Only the items whose fields
// the user changed are taken from the form; the rest stay as the SCM holds them.
#include <string>
#include <vector>

#include "services/ConfigRules.h"
#include "services/HostedSettings.h"
#include "services/ServiceConfig.h"

// The settings of the program Korvald's host runs, as its group shows them:
// the texts as stored (unexpanded; empty for a value that is not set).
struct HostedForm {
    std::string application;
    std::string directory;
    std::string parameters;
    std::string stdoutPath;
    std::string stderrPath;
    int exitIndex = 0; // the list's order: "Restart", "Ignore", "Exit"
    std::string restartDelay;
};

struct PropertiesForm {
    std::string displayName;
    std::string description;
    std::string path;
    int typeIndex = -1; // -1: a type the list lacks, kept as it is
    bool interactive = false;
    int startIndex = -1;
    int errorIndex = -1;
    AccountKind account = AccountKind::LocalSystem;
    std::string accountName; // for AccountKind::Named, as shown
    std::vector<std::string> dependencies;
    // Recovery: the list indexes of the first, second and subsequent failures.
    int actions[3] = {0, 0, 0};
    std::string resetDays;
    std::string restartMinutes;
    std::string program;
    std::string parameters;
    bool actionsOnNonCrashFailures = false;
    HostedForm hosted; // a hosted service's group; unused for any other
};

// The recovery lists' order: "Take no action", "Restart the service", "Run a program", "Restart the computer".
int RecoveryActionIndex(SC_ACTION_TYPE type);
SC_ACTION_TYPE RecoveryActionType(int index);

PropertiesForm FormFromConfig(const ServiceConfig& config);

// What `edited` asks for against the form as it was loaded from `current`.
// The recovery numbers come checked (days and minutes); `fileExists` serves the
// unquoted-path rule.
ServiceConfig DesiredConfig(const ServiceConfig& current, const PropertiesForm& loaded, const PropertiesForm& edited,
                            DWORD resetDays, DWORD restartMinutes, bool (*fileExists)(const char* path));

// Which items the user changed in the form.
bool BaseFieldsChanged(const PropertiesForm& loaded, const PropertiesForm& edited);
bool RecoveryChanged(const PropertiesForm& loaded, const PropertiesForm& edited);

HostedForm HostedFormFromSettings(const hosted::StoredSettings& stored);

// The hosted settings the user changed, for hosted::WriteSettingsChange: only
// the fields that differ from the form as loaded; a text emptied removes its
// value. The restart delay comes checked.
hosted::SettingsChange HostedSettingsChange(const HostedForm& loaded, const HostedForm& edited, DWORD restartDelay);
// True when the change asks for nothing: then nothing is written, not even the key.
bool IsEmptyChange(const hosted::SettingsChange& change);
// What the group shows after a write that did not finish: the fields read
// again, except those the user had changed (`entered` against `loaded`).
HostedForm KeepHostedEntries(const HostedForm& reread, const HostedForm& loaded, const HostedForm& entered);
