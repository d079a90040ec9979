#pragma once
// What korvaldc tells of one service's harden, for harden itself and for the
// verbs that harden what they made.
#include <nlohmann/json.hpp>

#include "services/commands/Harden.h"

// harden --json's object for the service: name, account, sid_type,
// required_privileges, grants, changed, not_supported, restart_needed.
nlohmann::ordered_json HardenJson(const commands::HardenResult& result, bool undo);
// One line per change (or per step the system does not keep); with `check`
// nothing is said of a restart.
void PrintHarden(const commands::HardenResult& result, bool check, bool undo);
