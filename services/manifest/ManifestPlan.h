#pragma once
// What an entry of the services file asks of a service the machine holds: the
// configuration it wants, the keys in which that differs from what is there,
// and whether a password is needed. Pure: the machine's state comes in read.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "services/manifest/Manifest.h"
#include "services/scm/ServiceConfig.h"

namespace manifest
{

using settings::AccountForScm;
using settings::AccountNeedsPassword;

// `current` with the entry's keys put in. An item the system cannot read (the
// delayed flag, the recovery actions) stays as read: the file cannot change
// what nobody can compare. `fileExists` decides how an unquoted path is quoted.
scm::ServiceConfig DesiredConfig(const Entry& entry, const scm::ServiceConfig& current,
                                 bool (*fileExists)(const char* path));

// The file keys in which `desired` differs from `current`, in the file's order.
std::vector<std::string> ChangedFields(const scm::ServiceConfig& current, const scm::ServiceConfig& desired);

// The host's values the entry changes, as "hosted.NAME", in the entry's
// order: `stored` holds what the Parameters key has now (no Remove among them).
std::vector<std::string> ChangedHostedValues(const std::vector<HostedValue>& wanted,
                                             const std::vector<HostedValue>& stored);

// The registry type a text of the file without a type is written with: the
// one the value `held` has when that is a string type; else REG_SZ in a
// subkey, the host's table's for a value it knows, REG_EXPAND_SZ for another.
DWORD PlainTextType(const std::string& name, bool inSubkey, DWORD held);

// The entry of a service as the machine holds it, complete: what apply needs
// to make it again. An item the system cannot read is left out, and so is the
// path of a service run by Korvald's host (the host's is chosen where it is
// installed). `hostedValues`, read with their types, go to `hosted`.
Entry EntryOf(const std::string& name, const scm::ServiceConfig& config, bool byKorvaldsHost,
              const std::optional<std::vector<HostedValue>>& hostedValues);

} // namespace manifest
