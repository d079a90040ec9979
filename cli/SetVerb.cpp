// korvaldc set: one item of an installed service's configuration, written as
// the properties window writes it (only what changed, item by item).
#include "cli/AccountOption.h"
#include "cli/Arguments.h"
#include "cli/HostedWords.h"
#include "cli/Output.h"
#include "cli/ServiceSession.h"
#include "cli/Verbs.h"
#include "services/commands/ConfigChange.h"
#include "services/commands/ConfigMessages.h"
#include "services/commands/ControlMessages.h"
#include "services/hosting/HostedSettings.h"
#include "services/scm/ServiceConfig.h"
#include "services/scm/ServiceSecurity.h"
#include "services/settings/Catalogue.h"

namespace
{
// What the field's words make of the desired configuration; an error code
// and a message when they make nothing.
struct Change {
    DWORD error = ERROR_SUCCESS;
    std::string message;
};

Change Refuse(const std::string& message)
{
    return {ERROR_INVALID_PARAMETER, message};
}

// Every field `set` takes, as its refusal of an unknown one lists them.
std::string Fields()
{
    return settings::SetWords() + "; for a hosted service " + HostedFields();
}

Change Apply(const SetRequest& request, const scm::ServiceConfig& current, scm::ServiceConfig& desired)
{
    const settings::Row* row = settings::FindSetWord(request.field);
    if (!row)
        return Refuse("Unknown field: " + request.field + " (" + Fields() + ").");
    if (row->oneValue && request.values.size() != 1)
        return Refuse(request.field + " takes one value.");
    const std::string problem = row->fromWords(request.values, current, desired);
    if (!problem.empty())
        return Refuse(problem);
    // A setting the system does not keep is refused with its answer to the
    // read, before anything is written, as apply refuses it.
    if (row->refusal && row->exported) {
        settings::Wanted asked;
        row->exported(desired, false, asked);
        if (const DWORD code = row->refusal(asked, current))
            return {code, std::string(scm::ConfigPartName(row->parts.front())) + ": " + commands::kNotSupportedNote};
    }
    return Change{};
}

// A setting of the hosted program, in the service's Parameters key, as the
// properties window writes it; only a service run by Korvald's host has them.
int SetHostedField(const SetRequest& request, SC_HANDLE scManager, const scm::ServiceConfig& current)
{
    if (!hosted::IsHostedImagePath(current.binaryPath))
        return Fail(ERROR_INVALID_PARAMETER, AnsiToUtf8(request.name + " is not run by Korvald's host: " +
                                                        request.field + " applies to a hosted service only."));
    commands::ConfigChange change;
    change.current = &current;
    change.desired = &current;
    // A batch file's arguments are written for cmd, after the words that name the file.
    hosted::StoredSettings stored;
    const hosted::Value* value = hosted::FindWord(request.field);
    const bool read = value && value->words == hosted::Words::Arguments &&
                      hosted::ReadStoredSettings(request.name, &stored) == ERROR_SUCCESS;
    std::string problem;
    if (!ParseHostedField(request.field, request.values, change.hosted, problem, read ? &stored : nullptr))
        return Fail(ERROR_INVALID_PARAMETER, AnsiToUtf8(problem));
    const commands::ConfigChangeResult result = commands::WriteConfigChange(scManager, request.name, change);
    if (result.hostedError != ERROR_SUCCESS) {
        const DWORD error = static_cast<DWORD>(result.hostedError);
        return Fail(error, AnsiToUtf8(commands::HostedChangeErrorText(error, result.hostedFailedValue).str()));
    }
    return 0;
}

// One of the host's event hooks: "hook EVENT/ACTION COMMAND", the command a
// whole command line as the hook runs it; an empty one removes the hook.
int SetHook(const SetRequest& request, const scm::ServiceConfig& current)
{
    if (!hosted::IsHostedImagePath(current.binaryPath))
        return Fail(ERROR_INVALID_PARAMETER, AnsiToUtf8(request.name + " is not run by Korvald's host: " +
                                                        request.field + " applies to a hosted service only."));
    std::string pairs;
    for (const hosted::HookName& name : hosted::HookNames())
        pairs += (pairs.empty() ? "" : ", ") + hosted::HookText(name);
    if (request.values.empty() || request.values.size() > 2)
        return Fail(ERROR_INVALID_PARAMETER,
                    "hook takes EVENT/ACTION and one COMMAND (empty removes the hook): " + pairs + ".");
    const hosted::HookName* name = hosted::FindHook(request.values[0]);
    if (!name)
        return Fail(ERROR_INVALID_PARAMETER, "Unknown hook: " + request.values[0] + " (" + pairs + ").");
    const LONG written = hosted::WriteHook(request.name, *name, request.values.size() == 2 ? request.values[1] : "");
    if (written != ERROR_SUCCESS) {
        const DWORD error = static_cast<DWORD>(written);
        return Fail(error, AnsiToUtf8(commands::HostedChangeErrorText(error, hosted::kAppEventsKey).str()));
    }
    return 0;
}
} // namespace

int RunSet(const SetRequest& request)
{
    if (request.passwordStdin && request.field != "account")
        return Fail(ERROR_INVALID_PARAMETER, "--password-stdin goes with the account field.");
    scm::Secret secret;
    if (request.passwordStdin) {
        if (const int failed = ReadPasswordFromInput(&secret))
            return failed;
    }
    // Opened to read the configuration; the write opens the service again
    // for what the field needs.
    ServiceSession session;
    const DWORD opened = OpenServiceSession(
        request.name, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG,
        [](DWORD error) { return commands::OpenServiceErrorText(error).str(); }, session);
    if (opened != ERROR_SUCCESS)
        return static_cast<int>(opened);
    scm::ServiceConfig current;
    const DWORD read = scm::ReadServiceConfig(session.service.get(), request.name, &current);
    if (read != ERROR_SUCCESS)
        return Fail(read, AnsiToUtf8(commands::ReadErrorText(read).str()));
    // Read only for its own word: READ_CONTROL is asked for nothing else.
    const settings::Row* row = settings::FindSetWord(request.field);
    if (row && row->id == settings::Id::Security)
        current.security = scm::ReadServiceSecurity(session.scManager.get(), request.name);
    if (request.field == "hook")
        return SetHook(request, current);
    if (IsHostedField(request.field))
        return SetHostedField(request, session.scManager.get(), current);
    scm::ServiceConfig desired = current;
    const Change change = Apply(request, current, desired);
    if (change.error != ERROR_SUCCESS)
        return Fail(change.error, AnsiToUtf8(change.message));

    commands::ConfigChange write;
    write.current = &current;
    write.desired = &desired;
    write.password = request.passwordStdin ? &secret : nullptr;
    const scm::WriteResult result = commands::WriteConfigChange(session.scManager.get(), request.name, write).scm;
    secret.Wipe();
    if (result.failed)
        return Fail(result.error, AnsiToUtf8(commands::ChangeErrorText(result.error, result.failedPart).str()));
    if (!result.unsupported.empty()) {
        const scm::ConfigPart part = result.unsupported.front();
        return Fail(result.unsupportedError,
                    part == scm::ConfigPart::DelayedStart
                        ? std::string(commands::kDelayedStartNotSupported)
                        : std::string(scm::ConfigPartName(part)) + ": " + commands::kNotSupportedNote);
    }
    if (settings::FindSetWord(request.field)->id == settings::Id::Account && result.Wrote(scm::ConfigPart::Base))
        return GrantLogonRightTo(desired.account);
    return 0;
}
