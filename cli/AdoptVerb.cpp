// korvaldc adopt: services that NSSM runs moved to Korvald's host, their
// values and configuration kept, the former path told so that it can be put back.
#include <nlohmann/json.hpp>

#include "cli/Output.h"
#include "cli/ServiceName.h"
#include "cli/Verbs.h"
#include "framework/SystemMessage.h"
#include "services/audit/AuditRules.h"
#include "services/commands/Adoption.h"
#include "services/commands/ConfigMessages.h"
#include "services/commands/ControlMessages.h"
#include "services/ErrorText.h"

namespace
{
using Json = nlohmann::ordered_json;

// Stopping a service for --restart, and its start after, may each take this long.
const unsigned kWaitSeconds = 60;

std::string Shown(const hosted::StoredName& name)
{
    return name.empty() ? "(Default)" : name;
}

std::string StepFailedText(const commands::AdoptResult& result, const std::string& step)
{
    return StepErrorText(
               CString("Error while adopting " + result.name + ": " + step + " failed, so nothing was changed."),
               GetSystemErrorText(result.error))
        .str();
}

std::string ErrorText(const commands::AdoptResult& result)
{
    const std::string& name = result.name;
    switch (result.step) {
    case commands::AdoptStep::Done: break;
    case commands::AdoptStep::OpenScm:
        return commands::ServiceOpenErrorText(commands::CommandResult{commands::CommandStep::OpenScm, result.error})
            .str();
    case commands::AdoptStep::OpenService:
        return commands::ServiceOpenErrorText(commands::CommandResult{commands::CommandStep::OpenService, result.error})
            .str();
    case commands::AdoptStep::QueryConfig: return commands::ReadErrorText(result.error).str();
    case commands::AdoptStep::AlreadyHosted: return name + " is run by Korvald's host already.";
    case commands::AdoptStep::NotNssm:
        return name + " is not run by NSSM: its program is " + (result.program.empty() ? "(none)" : result.program) +
               ", not nssm.exe.";
    case commands::AdoptStep::NoApplication:
        return name + " is not run by NSSM: its Parameters key holds no Application, the program NSSM runs.";
    case commands::AdoptStep::QueryStatus: return commands::kStatusQueryErrorText;
    case commands::AdoptStep::NotStopped:
        return name + " is not stopped: stop it first (korvaldc stop " + name + " --wait), or adopt it with --restart.";
    case commands::AdoptStep::Stop:
        return name + " could not be stopped, so nothing was changed: " +
               FlattenMessage(commands::ControlServiceErrorText(result.error).str());
    case commands::AdoptStep::ReadParameters: return StepFailedText(result, "reading its Parameters key");
    case commands::AdoptStep::Host:
        if (result.hosting.step == hosted::HostedInstallStep::HostInUse)
            return "Error while adopting " + name + ": " + result.hosting.host.host +
                   " is another version of korvaldc.exe, run by services that are not stopped: " +
                   audit::JoinNames(result.hosting.host.users) + ". Stop them and adopt again; nothing was changed.";
        return StepFailedText(result, hosted::HostedInstallStepName(result.hosting.step));
    case commands::AdoptStep::ChangePath: return StepFailedText(result, "changing its path");
    case commands::AdoptStep::Start:
        if (result.putBack && result.putBackError == ERROR_SUCCESS)
            return name + " did not start again under Korvald's host: " +
                   FlattenMessage(commands::StartServiceErrorText(result.error).str()) +
                   " Its former path was put back and it runs as NSSM's service again.";
        if (result.putBack)
            return name + " did not start again under Korvald's host: " +
                   FlattenMessage(commands::StartServiceErrorText(result.error).str()) +
                   " Its former path was put back, but it did not start as NSSM's service either: " +
                   FlattenMessage(commands::StartServiceErrorText(result.putBackError).str());
        if (result.putBackError != ERROR_SUCCESS)
            return name + " is now run by Korvald's host but did not start again: " +
                   FlattenMessage(commands::StartServiceErrorText(result.error).str()) +
                   " Its former path could not be put back: " + GetSystemErrorText(result.putBackError).str();
        return name + " is now run by Korvald's host but did not start again: " +
               FlattenMessage(commands::StartServiceErrorText(result.error).str());
    }
    return std::string();
}

// Adopted: the service is run by the host, whether or not it started again.
bool Adopted(const commands::AdoptResult& result)
{
    return result.step == commands::AdoptStep::Done || (result.step == commands::AdoptStep::Start && !result.putBack);
}

Json AdoptedJson(const commands::AdoptResult& result)
{
    Json ignored = Json::array();
    for (const hosted::StoredName& name : result.ignored)
        ignored.push_back(AnsiToUtf8(name));
    Json object;
    object["name"] = AnsiToUtf8(result.name);
    object["former_path"] = AnsiToUtf8(result.formerPath);
    object["path"] = AnsiToUtf8(result.path);
    object["ignored"] = ignored;
    return object;
}

// The lines of an adopted service: the former path on standard output, a
// warning on standard error for each value the host leaves alone.
void PrintAdopted(const commands::AdoptResult& result)
{
    PrintLine(result.name + " is now run by Korvald's host; its former path was " + result.formerPath);
    const std::string note = hosted::HostedInstallNote(result.hosting);
    if (!note.empty())
        PrintLine(note);
    for (const hosted::StoredName& name : result.ignored)
        PrintError(result.name + ": " + Shown(name) + " is kept, but Korvald's host does not carry it out.");
    if (result.timestamps)
        PrintError(result.name + ": AppTimestampLog is carried out with Korvald's own stamp, the UTC time as "
                                 "\"YYYY-MM-DDThh:mm:ss.mmmZ \", not NSSM's later \"YYYY-MM-DD HH:MM:SS.mmm: \".");
}

// Adopts one service and tells it; returns its exit code.
int AdoptOne(const std::string& name, const AdoptRequest& request, Json* adopted)
{
    const commands::AdoptResult result = commands::AdoptService(name, request.restart, kWaitSeconds);
    if (Adopted(result)) {
        if (request.json)
            adopted->push_back(AdoptedJson(result));
        else
            PrintAdopted(result);
        PrintWritableWarnings(result.hosting.writable);
    }
    if (result.Succeeded() && request.harden) {
        HardenRequest harden;
        harden.names = {name};
        harden.restart = request.restart;
        harden.quiet = request.json;
        return RunHarden(harden);
    }
    if (result.Succeeded())
        return 0;
    PrintError(ErrorText(result));
    return static_cast<int>(result.error);
}
} // namespace

int RunAdopt(const AdoptRequest& request)
{
    Json adopted = Json::array();
    int exitCode = 0;
    if (request.all) {
        std::vector<std::string> names;
        const DWORD found = commands::FindNssmServices(&names);
        if (found != ERROR_SUCCESS)
            return Fail(
                found, StepErrorText("Error while listing the services run by NSSM.", GetSystemErrorText(found)).str());
        if (names.empty() && !request.json)
            PrintLine("No service is run by NSSM.");
        // Each one is tried; the first failure gives the exit code.
        for (const std::string& name : names) {
            const int code = AdoptOne(name, request, &adopted);
            if (exitCode == 0)
                exitCode = code;
        }
        if (request.json)
            PrintLine(adopted.dump());
        return exitCode;
    }
    if (!IsValidServiceName(request.name))
        return Fail(ERROR_INVALID_NAME, commands::OpenServiceErrorText(ERROR_INVALID_NAME).str());
    exitCode = AdoptOne(request.name, request, &adopted);
    if (request.json && !adopted.empty())
        PrintLine(adopted[0].dump());
    return exitCode;
}
