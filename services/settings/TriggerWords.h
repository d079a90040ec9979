#pragma once
// The words of a service's triggers, one rule for korvaldc set and config, the
// services file and the properties window. Pure: no SCM call.
//
// A trigger's words are those of `sc triggerinfo`: start/ or stop/, then what
// fires it: device/UUID/HWID..., custom/UUID/HEX... (binary data items),
// strcustom/UUID/TEXT..., levelcustom/UUID/LEVEL, keywordanycustom/UUID/HEX,
// keywordallcustom/UUID/HEX, networkon, networkoff, domainjoin, domainleave,
// portopen/PORT;PROTOCOL;..., portclose/..., machinepolicy, userpolicy,
// rpcinterface/UUID, namedpipe/NAME. A trigger those words cannot say (data
// items of other forms, a type they do not name) is its services-file object
// on one line: a line that starts with "{" is read as one.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "services/scm/ServiceTrigger.h"

namespace settings
{
using Json = nlohmann::ordered_json;

// One trigger from its words or its object on one line; false, with the problem, otherwise.
bool TriggerFromWords(const std::string& line, scm::ServiceTrigger& trigger, std::string& problem);
// The triggers of `korvaldc set NAME trigger TRIGGER...`: "none" or "delete"
// alone is no trigger at all.
bool TriggersFromWords(const std::vector<std::string>& lines, std::vector<scm::ServiceTrigger>& triggers,
                       std::string& problem);
// The trigger's words, or its object on one line where no words say it.
std::string WordsOfTrigger(const scm::ServiceTrigger& trigger);

// The services file's object of a trigger: {"action": "start", "type":
// "firewall_port", "subtype": "port_open", "data": [{"strings": [...]}]}, each
// value a word where one names it, a number or a GUID otherwise; every data
// item in the form its bytes fit ({"string"}, {"strings"}, {"binary"},
// {"level"}, {"keyword_any"}, {"keyword_all"}), {"type", "bytes"} for any
// other, so that whatever the system holds is written back the same.
Json TriggerJson(const scm::ServiceTrigger& trigger);
// The object read back; false with the problem and the key it is about
// ("action", "data"...; empty for the object itself).
bool TriggerFromJson(const Json& value, scm::ServiceTrigger& trigger, std::string& key, std::string& problem);

} // namespace settings
