// korvaldc harden: services moved off Local System to their own virtual
// account, in one step that is undone when a part fails, and back with --undo.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli/HardenOutput.h"
#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "cli/Verbs.h"
#include "services/ErrorText.h"
#include "services/commands/Harden.h"

namespace
{
using Json = nlohmann::ordered_json;

bool Contains(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The plan less what the system does not keep.
commands::HardenPlan Kept(const commands::HardenResult& result)
{
    commands::HardenPlan plan = result.plan;
    if (Contains(result.notSupported, "sid_type"))
        plan.sidTypeChange = false;
    if (Contains(result.notSupported, "required_privileges"))
        plan.privilegesChange = false;
    plan.grants.erase(
        std::remove_if(plan.grants.begin(), plan.grants.end(),
                       [&](const audit::Grant& grant) { return Contains(result.notSupported, grant.path); }),
        plan.grants.end());
    return plan;
}

} // namespace

Json HardenJson(const commands::HardenResult& result, bool undo)
{
    const commands::HardenPlan plan = Kept(result);
    Json object;
    object["name"] = AnsiToUtf8(plan.name);
    object["account"] = AnsiToUtf8(plan.account);
    const bool sidKnown = undo ? plan.sidTypeChange : !Contains(result.notSupported, "sid_type");
    object["sid_type"] = sidKnown ? Json(commands::SidTypeWord(plan.sidType)) : Json(nullptr);
    const bool privilegesKnown = undo ? plan.privilegesChange : !Contains(result.notSupported, "required_privileges");
    Json privileges = Json::array();
    for (const std::string& privilege : plan.privileges)
        privileges.push_back(privilege);
    object["required_privileges"] = privilegesKnown ? privileges : Json(nullptr);
    Json grants = Json::array();
    for (const audit::Grant& grant : plan.grants)
        grants.push_back(Json{{"path", AnsiToUtf8(grant.path)}, {"rights", audit::GrantRightsWord(grant.rights)}});
    object["grants"] = grants;
    object["changed"] = plan.Changes();
    Json notSupported = Json::array();
    for (const std::string& item : result.notSupported)
        notSupported.push_back(AnsiToUtf8(item));
    object["not_supported"] = notSupported;
    object["restart_needed"] = plan.Changes() && result.running && !result.restarted;
    return object;
}

namespace
{
std::string NotSupportedText(const std::string& item)
{
    if (item == "sid_type")
        return "SID type: not supported by this system; left out.";
    if (item == "required_privileges")
        return "required privileges: not supported by this system; left out.";
    return "rights on " + item + ": not kept by this system; left out.";
}
} // namespace

void PrintHarden(const commands::HardenResult& result, bool check, bool undo)
{
    const commands::HardenPlan plan = Kept(result);
    const std::string& name = plan.name;
    for (const std::string& item : result.notSupported)
        PrintLine(AnsiToUtf8(name + ": " + NotSupportedText(item)));
    if (!plan.Changes()) {
        PrintLine(AnsiToUtf8(name + ": nothing to change."));
        return;
    }
    for (const std::string& line : commands::HardenPlanLines(plan, undo))
        PrintLine(AnsiToUtf8(name + ": " + line));
    if (check)
        return;
    if (result.restarted)
        PrintLine(AnsiToUtf8(name + " was restarted and is running."));
    else if (result.running)
        PrintLine(AnsiToUtf8(name + " is running: the change takes effect when it starts again (--restart "
                                    "restarts it)."));
}

int RunHarden(const HardenRequest& request)
{
    if (request.undo && (!request.writable.empty() || !request.keepPrivileges.empty()))
        return Fail(ERROR_INVALID_PARAMETER, "--undo takes neither --writable nor --keep-privilege.");
    commands::HardenOptions options;
    options.writable = request.writable;
    options.keepPrivileges = request.keepPrivileges;
    options.restart = request.restart;

    Json services = Json::array();
    int exitCode = 0;
    for (const std::string& name : request.names) {
        commands::HardenResult result;
        if (!IsValidServiceName(name)) {
            result.plan.name = name;
            result.step = commands::HardenStep::OpenService;
            result.error = ERROR_INVALID_NAME;
        } else if (request.undo) {
            result = commands::UndoHarden(name, request.check, request.restart, options.waitSeconds);
        } else {
            result = request.check ? commands::PlanHarden(name, options) : commands::HardenService(name, options);
        }
        if (!result.Succeeded()) {
            PrintError(AnsiToUtf8(commands::HardenErrorText(result, request.undo)));
            if (exitCode == 0)
                exitCode = static_cast<int>(result.error);
            continue;
        }
        if (request.quiet)
            continue;
        if (request.json)
            services.push_back(HardenJson(result, request.undo));
        else
            PrintHarden(result, request.check, request.undo);
    }
    if (request.json && !request.quiet)
        PrintLine(services.dump());
    return exitCode;
}
