#pragma once
// The service's configuration items that the properties window and korvaldc
// set change: one row each, in the order a desired configuration is built
// (the path after the type, whose quoting depends on it). Each caller turns
// its own input into the item's value in a ServiceConfig; the row says which
// of the SCM's calls write the item and whether two configurations differ in it.
#include <vector>

#include "services/scm/ServiceConfig.h"

enum class ConfigItemId {
    DisplayName,
    Type, // the service type with its interactive flag
    Path,
    Start, // the base start type and the delayed start
    ErrorControl,
    Account,
    Dependencies,
    Description,
    Recovery,
    RecoveryFlag, // actions for stops with errors
};

struct ConfigItemRow {
    ConfigItemId id;
    const char* name;
    // The SCM's items the item is written with; the first is its own.
    std::vector<ConfigPart> parts;
    // Whether `desired` changes the item of `current`, as the write decides
    // it: an extended item the desired configuration does not hold is no change.
    bool (*differs)(const ServiceConfig& current, const ServiceConfig& desired);
};

// Every item, in the order above.
const std::vector<ConfigItemRow>& ConfigItemRows();
