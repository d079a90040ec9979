#pragma once
// The properties window's form as plain values: what a configuration shows as,
// and the configuration the edited form asks for. Only the items whose fields
// the user changed are taken from the form; the rest stay as the SCM holds them.
#include <map>
#include <string>
#include <vector>

#include "services/scm/ConfigRules.h"
#include "services/hosting/HostedSettings.h"
#include "services/scm/ServiceConfig.h"

// The group of a hosted service: every hosted value in its text form (see
// hosted::Value), by its registry name, as stored (unexpanded; empty for a
// text that is not set). The window shows some of them.
using HostedForm = std::map<std::string, std::string>;

// The settings of the second window (CMoreSettingsDlg), as it shows them.
struct MoreSettings {
    int sidTypeIndex = 0;      // "None", "Unrestricted", "Restricted"
    std::string privileges;    // the names, separated by blanks; empty: none
    std::string preshutdownMs; // a whole number of milliseconds
    std::string triggers;      // one trigger a line, in korvaldc set's words; empty: none
    std::string security;      // the DACL in SDDL
};

struct PropertiesForm {
    std::string displayName;
    std::string description;
    std::string path;
    int typeIndex = -1; // -1: a type the list lacks, kept as it is
    bool interactive = false;
    int startIndex = -1;
    int errorIndex = -1;
    scm::AccountKind account = scm::AccountKind::LocalSystem;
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
    MoreSettings more;
};

// The SID type list's order: none, unrestricted, restricted.
int SidTypeIndex(DWORD sidType);
DWORD SidTypeOfIndex(int index);
// The privilege names typed (separated by blanks or commas; "none" or nothing
// is none) in Windows' own spelling; false, with the problem, for a name
// Windows does not know. `names` may be null to check only.
bool PrivilegeNames(const std::string& typed, std::vector<std::string>* names, std::string* problem);
// The preshutdown time typed, blanks around it allowed; false when it is no
// whole number of milliseconds a DWORD holds. `ms` may be null to check only.
bool PreshutdownMs(const std::string& typed, DWORD* ms);
extern const char kPreshutdownInvalid[]; // "Enter a whole number of milliseconds from 0 to 4294967295."
// The DACL typed as the system spells it; false, with the problem, for a text
// that is not the D: part of SDDL. `sddl` may be null to check only.
bool SecurityText(const std::string& typed, std::string* sddl, std::string* problem);

// The triggers typed, one a line (blank lines skipped; "none" alone or
// nothing is none); false, with the problem, for a line that is no trigger.
// `triggers` may be null to check only.
bool TriggerLines(const std::string& typed, std::vector<scm::ServiceTrigger>* triggers, std::string* problem);

// The recovery lists' order: "Take no action", "Restart the service", "Run a program", "Restart the computer".
int RecoveryActionIndex(SC_ACTION_TYPE type);
SC_ACTION_TYPE RecoveryActionType(int index);

PropertiesForm FormFromConfig(const scm::ServiceConfig& config);

// What `edited` asks for against the form as it was loaded from `current`.
// The recovery numbers come checked (days and minutes); `fileExists` serves the
// unquoted-path rule.
scm::ServiceConfig DesiredConfig(const scm::ServiceConfig& current, const PropertiesForm& loaded,
                                 const PropertiesForm& edited, DWORD resetDays, DWORD restartMinutes,
                                 bool (*fileExists)(const char* path));

// Which items the user changed in the form.
bool BaseFieldsChanged(const PropertiesForm& loaded, const PropertiesForm& edited);
bool RecoveryChanged(const PropertiesForm& loaded, const PropertiesForm& edited);

// What the form shows after a write: the form read again (`reread`), except
// the fields of each item the write did not do in full whose entries the user
// had changed (`entered` against `loaded`): those keep what the user entered.
// The SCM's items count as done when `result` wrote them; the hosted values
// when `hostedWritten`.
PropertiesForm KeepEntries(const PropertiesForm& reread, const PropertiesForm& loaded, const PropertiesForm& entered,
                           const scm::WriteResult& result, bool hostedWritten);

HostedForm HostedFormFromSettings(const hosted::StoredSettings& stored);

// The hosted settings the user changed, for hosted::WriteSettingsChange: only
// the values that differ from the form as loaded; a text emptied removes its
// value. Numbers come checked, and count as changed only as another number
// ("0100" is 100); a choice or a priority left empty is no change.
hosted::SettingsChange HostedSettingsChange(const HostedForm& loaded, const HostedForm& edited);

// A number as typed in its field, blanks around it allowed, in its value's
// text form (a size up to 2^64-1 whole); false when it is none.
bool HostedNumberText(const hosted::Value& value, const std::string& typed, std::string* text);
