#include "services/commands/ConfigItems.h"

const std::vector<ConfigItemRow>& ConfigItemRows()
{
    static const std::vector<ConfigItemRow> rows = {
        {ConfigItemId::DisplayName,
         "display name",
         {ConfigPart::Base},
         [](const ServiceConfig& a, const ServiceConfig& b) { return a.displayName != b.displayName; }},
        {ConfigItemId::Type,
         "type",
         {ConfigPart::Base},
         [](const ServiceConfig& a, const ServiceConfig& b) { return a.serviceType != b.serviceType; }},
        {ConfigItemId::Path,
         "path",
         {ConfigPart::Base},
         [](const ServiceConfig& a, const ServiceConfig& b) { return a.binaryPath != b.binaryPath; }},
        {ConfigItemId::Start,
         "start type",
         {ConfigPart::Base, ConfigPart::DelayedStart},
         [](const ServiceConfig& current, const ServiceConfig& desired) {
             return current.startType != desired.startType ||
                    (desired.delayedAutoStart.Available() &&
                     current.delayedAutoStart.value != desired.delayedAutoStart.value);
         }},
        {ConfigItemId::ErrorControl,
         "error control",
         {ConfigPart::Base},
         [](const ServiceConfig& a, const ServiceConfig& b) { return a.errorControl != b.errorControl; }},
        {ConfigItemId::Account,
         "account",
         {ConfigPart::Base},
         [](const ServiceConfig& a, const ServiceConfig& b) { return a.account != b.account; }},
        {ConfigItemId::Dependencies,
         "dependencies",
         {ConfigPart::Base},
         [](const ServiceConfig& a, const ServiceConfig& b) { return a.dependencies != b.dependencies; }},
        {ConfigItemId::Description,
         "description",
         {ConfigPart::Description},
         [](const ServiceConfig& current, const ServiceConfig& desired) {
             return desired.description.Available() && current.description.value != desired.description.value;
         }},
        {ConfigItemId::Recovery,
         "recovery",
         {ConfigPart::FailureActions},
         [](const ServiceConfig& current, const ServiceConfig& desired) {
             return desired.failureActions.Available() &&
                    !(current.failureActions.value == desired.failureActions.value);
         }},
        {ConfigItemId::RecoveryFlag,
         "actions for stops with errors",
         {ConfigPart::FailureActionsFlag},
         [](const ServiceConfig& current, const ServiceConfig& desired) {
             return desired.failureActionsOnNonCrashFailures.Available() &&
                    current.failureActionsOnNonCrashFailures.value != desired.failureActionsOnNonCrashFailures.value;
         }},
    };
    return rows;
}
