#include "cli/Usage.h"

#include "cli/HostedWords.h"

namespace
{
struct VerbHelp {
    const char* verb;
    const char* synopsis;
    const char* details;
    // What follows the details, made from a table of settings.
    std::string (*moreDetails)() = nullptr;
};

// One row per synopsis line; stop, pause and continue share theirs.
const VerbHelp kVerbs[] = {
    {"list", "korvaldc list [--json]",
     "Lists the installed services that are neither disabled nor drivers, in the registry's order, as the main "
     "window's name box does."},
    {"status", "korvaldc status NAME [--json]",
     "Shows the state of the service, the process id, the controls it accepts and its exit codes.\n"
     "JSON keys: name, state, pid, accepts, win32_exit_code, service_exit_code."},
    {"config", "korvaldc config NAME [--json]",
     "Shows the service's whole configuration, as the properties window reads it; what the system cannot "
     "report is null.\nJSON keys: name, display, description, path, type, interactive, start, error, account, "
     "depends_on, dependents, hosted."},
    {"install",
     "korvaldc install NAME PATH [--display TEXT] [--type own|shared|driver|filesystem] [--interactive]\n"
     "                 [--start boot|system|auto|delayed|demand|disabled] [--error ignore|normal|severe|critical]\n"
     "                 [--depend NAME]... [--account NAME] [--password-stdin] [--description TEXT]\n"
     "                 [--hosted|--not-hosted]",
     "Creates the service. Defaults: type own, start demand, error ignore, display name NAME.\n"
     "--depend +GROUP names a group. The password is read as one line from standard input.\n"
     "A program that is not a service program needs --hosted (run by Korvald's host) or --not-hosted."},
    {"host", "korvaldc host NAME PROGRAM [ARGUMENT]... [install's options]",
     "Installs PROGRAM with its arguments as a service run by Korvald's host (korvaldc host).\n"
     "Put -- before the program's arguments when one begins with '-': korvaldc host Web web.exe -- --port 80\n"
     "Alone, \"korvaldc host\" is the host itself, started by the service manager."},
    {"set", "korvaldc set NAME FIELD VALUE... [--password-stdin]",
     "Changes one item, as the properties window writes it. Fields: display, description, path, type, "
     "interactive on|off, start, error,\naccount NAME (with --password-stdin), depend NAME... (none: remove "
     "all), recovery ACTION... (none, restart/MS, run/MS, reboot/MS;\nextra words reset=SECONDS, command=TEXT).\n",
     HostedFieldsUsage},
    {"uninstall", "korvaldc uninstall NAME", "Marks the service for deletion."},
    {"start", "korvaldc start NAME [PARAMETER] [--wait [SECONDS]]",
     "Starts the service with one start parameter (empty when none is given).\n"
     "--wait waits until it runs (default 30 seconds; exit code 1053 on time-out)."},
    {"stop|pause|continue", "korvaldc stop|pause|continue NAME [--wait [SECONDS]]",
     "Sends the control. --wait waits until the service is stopped, paused or running again (default 30 "
     "seconds; exit code 1053 on time-out)."},
    {"audit", "korvaldc audit [--json] [--fail-on high|medium|low]",
     "Lists what lets a normal user take over a service, as the security audit window does, high severity "
     "first.\nJSON: an array of {service, finding, severity, path, account}. With --fail-on, exits with 1 when a "
     "finding of that severity or higher exists."},
    {"help", "korvaldc help [VERB]", "Shows how to use korvaldc or one of its verbs."},
};

const VerbHelp* Find(const std::string& verb)
{
    for (const VerbHelp& row : kVerbs) {
        if (verb == row.verb)
            return &row;
        if (std::string(row.verb) == "stop|pause|continue" && (verb == "stop" || verb == "pause" || verb == "continue"))
            return &row;
    }
    return nullptr;
}
} // namespace

bool IsVerb(const std::string& verb)
{
    return Find(verb) != nullptr && verb != "stop|pause|continue";
}

std::string VerbUsage(const std::string& verb)
{
    const VerbHelp* row = Find(verb);
    if (!row)
        return GeneralUsage();
    return std::string("Usage: ") + row->synopsis + "\n" + row->details + (row->moreDetails ? row->moreDetails() : "") +
           "\n";
}

std::string GeneralUsage()
{
    std::string text = "Usage:\n";
    for (const VerbHelp& row : kVerbs)
        text += std::string("  ") + row.synopsis + "\n";
    text += "Exit code: 0, or the Windows error code of the failure (87: wrong usage).\n";
    return text;
}
