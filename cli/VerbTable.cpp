#include "cli/VerbTable.h"

#include <memory>

#include <CLI/CLI.hpp>

#include "cli/HostedWords.h"
#include "services/settings/SettingWords.h"
#include "cli/Output.h"
#include "cli/Usage.h"
#include "cli/Verbs.h"
#include "host/BatchCommandLine.h"
#include "host/HostService.h"
#include "services/audit/AuditRules.h"

namespace
{
// --wait's limit: its milliseconds must fit the tick arithmetic comfortably.
const unsigned long kMaxWaitSeconds = 24UL * 60 * 60;

const char kControlSynopsis[] = "korvaldc stop|pause|continue NAME [--wait [SECONDS]]";
const char kControlDetails[] = "Sends the control. --wait waits until the service is stopped, paused or running again "
                               "(default 30 seconds; exit code 1053 on time-out).";

// The words --wait may take: none (30 seconds) or a whole number of seconds.
bool ParseWaitSeconds(const std::vector<std::string>& values, unsigned& seconds)
{
    if (values.empty() || values[0].empty()) {
        seconds = 30;
        return true;
    }
    const std::string& text = values[0];
    if (text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(text);
    if (value > kMaxWaitSeconds)
        return false;
    seconds = static_cast<unsigned>(value);
    return true;
}

const char kVersionSynopsis[] = "korvaldc version [--json] | korvaldc --version";
const char kVersionDetails[] = "Shows korvaldc's version, as its file's version resource holds it (\"+dirty\" after it "
                               "for a build of a checkout with changes not committed).\nJSON keys: version, commit, "
                               "built (the commit's time, UTC); commit and built are null for a build outside git.";

// "korvaldc --version" alone, as most programs take it.
bool TakeVersionOption(const std::vector<std::string>& arguments, int& exitCode)
{
    exitCode = arguments.size() == 1 ? RunVersion(false) : UsageError("--version", "--version takes no other word.");
    return true;
}

bool TakeHelp(const std::vector<std::string>& arguments, int& exitCode)
{
    exitCode = 0;
    if (arguments.size() == 1)
        PrintText(GeneralUsage());
    else if (arguments.size() == 2 && IsVerb(arguments[1]))
        PrintText(VerbUsage(arguments[1]));
    else
        exitCode =
            UsageError("", arguments.size() == 2 ? "Unknown verb: " + arguments[1] : "help takes one verb at most.");
    return true;
}

// "korvaldc host" alone is the ImagePath of a hosted service: it runs the
// program set under the service's Parameters key.
bool TakeHostAlone(const std::vector<std::string>& arguments, int& exitCode)
{
    if (arguments.size() != 1)
        return false;
    exitCode = RunHostService();
    if (exitCode == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
        PrintError("korvaldc host runs only as a service, started by the service manager.");
    return true;
}

// "set NAME args WORD...": the words are the hosted program's own, options of
// its own included ("--port 80 -v"), so none of them is read as korvaldc's.
bool TakeSetArgs(const std::vector<std::string>& arguments, int& exitCode)
{
    if (arguments.size() < 3 || arguments[2] != "args" || arguments[1].empty() || arguments[1][0] == '-')
        return false;
    SetRequest request;
    request.name = arguments[1];
    request.field = arguments[2];
    auto first = arguments.begin() + 3;
    // "--" is taken as korvaldc host takes it: the end of korvaldc's options.
    if (first != arguments.end() && *first == "--")
        ++first;
    request.values.assign(first, arguments.end());
    exitCode = RunSet(request);
    return true;
}

// list, status and config: NAME when the verb takes one, and --json.
template <int (*Run)(bool json)> VerbRun AddJsonOnly(CLI::App& app, const char* word)
{
    auto json = std::make_shared<bool>(false);
    app.add_subcommand(word)->add_flag("--json", *json);
    return [json] { return Run(*json); };
}

template <int (*Run)(const std::string& name, bool json)> VerbRun AddNameAndJson(CLI::App& app, const char* word)
{
    struct Options {
        std::string name;
        bool json = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* verb = app.add_subcommand(word);
    verb->add_option("NAME", options->name)->required();
    verb->add_flag("--json", options->json);
    return [options] { return Run(options->name, options->json); };
}

VerbRun AddSet(CLI::App& app, const std::string&)
{
    auto request = std::make_shared<SetRequest>();
    CLI::App* set = app.add_subcommand("set");
    set->add_option("NAME", request->name)->required();
    set->add_option("FIELD", request->field)->required();
    set->add_option("VALUE", request->values);
    set->add_flag("--password-stdin", request->passwordStdin);
    return [request] { return RunSet(*request); };
}

VerbRun AddAdopt(CLI::App& app, const std::string&)
{
    auto request = std::make_shared<AdoptRequest>();
    CLI::App* adopt = app.add_subcommand("adopt");
    CLI::Option* name = adopt->add_option("NAME", request->name);
    adopt->add_flag("--all", request->all)->excludes(name);
    adopt->add_flag("--restart", request->restart);
    adopt->add_flag("--json", request->json);
    adopt->add_flag("--harden", request->harden);
    return [request] {
        if (!request->all && request->name.empty())
            return UsageError("adopt", "adopt takes a service's NAME or --all.");
        return RunAdopt(*request);
    };
}

VerbRun AddRotate(CLI::App& app, const std::string&)
{
    auto name = std::make_shared<std::string>();
    app.add_subcommand("rotate")->add_option("NAME", *name)->required();
    return [name] { return RunRotate(*name); };
}

VerbRun AddUninstall(CLI::App& app, const std::string&)
{
    auto name = std::make_shared<std::string>();
    app.add_subcommand("uninstall")->add_option("NAME", *name)->required();
    return [name] { return RunUninstall(*name); };
}

// install and host share their options; host takes the program's arguments
// in place of --hosted and --not-hosted.
VerbRun AddInstallOptions(CLI::App& app, bool host)
{
    struct Options {
        InstallRequest install;
        std::vector<std::string> hostArguments;
        CLI::Option* display = nullptr;
        CLI::Option* description = nullptr;
    };
    auto options = std::make_shared<Options>();
    InstallRequest& install = options->install;
    CLI::App* verb = app.add_subcommand(host ? "host" : "install");
    verb->add_option("NAME", install.name)->required();
    verb->add_option(host ? "PROGRAM" : "PATH", install.path)->required();
    if (host)
        verb->add_option("ARGUMENT", options->hostArguments);
    options->display = verb->add_option("--display", install.display);
    verb->add_option("--type", install.type)->check(CLI::IsMember(settings::ServiceTypeWords()));
    verb->add_flag("--interactive", install.interactive);
    verb->add_option("--start", install.start)->check(CLI::IsMember(settings::StartWords()));
    verb->add_option("--error", install.error)->check(CLI::IsMember(settings::ErrorControlWords()));
    verb->add_option("--depend", install.depend)->take_all()->expected(1);
    CLI::Option* account = verb->add_option("--account", install.account);
    verb->add_flag("--password-stdin", install.passwordStdin)->needs(account);
    options->description = verb->add_option("--description", install.description);
    if (!host) {
        CLI::Option* hosted = verb->add_flag("--hosted", install.hosted);
        verb->add_flag("--not-hosted", install.notHosted)->excludes(hosted);
    }
    verb->add_flag("--harden", install.harden);
    return [options, host] {
        if (host) {
            const bool batch = host::IsBatchFile(options->install.path);
            const std::string refused = batch ? BatchArgumentsProblem(options->hostArguments) : std::string();
            if (!refused.empty())
                return Fail(ERROR_INVALID_PARAMETER, refused);
            options->install.hostArguments = JoinProgramArguments(options->install.path, options->hostArguments);
        }
        options->install.displayGiven = options->display->count() > 0;
        options->install.descriptionGiven = options->description->count() > 0;
        return RunInstall(options->install);
    };
}

VerbRun AddAudit(CLI::App& app, const std::string&)
{
    struct Options {
        AuditRequest request;
        CLI::Option* failOn = nullptr;
    };
    auto options = std::make_shared<Options>();
    CLI::App* audit = app.add_subcommand("audit");
    audit->add_flag("--json", options->request.json);
    audit->add_flag("--fix", options->request.fix);
    options->failOn = audit->add_option("--fail-on", options->request.failOn)
                          ->check(CLI::IsMember({audit::SeverityName(audit::Severity::High),
                                                 audit::SeverityName(audit::Severity::Medium),
                                                 audit::SeverityName(audit::Severity::Low)}));
    return [options] {
        options->request.failOnGiven = options->failOn->count() > 0;
        return RunAudit(options->request);
    };
}

VerbRun AddExport(CLI::App& app, const std::string&)
{
    auto request = std::make_shared<ExportRequest>();
    CLI::App* verb = app.add_subcommand("export");
    verb->add_option("NAME", request->names);
    verb->add_flag("--all", request->all);
    return [request] { return RunExport(*request); };
}

VerbRun AddApply(CLI::App& app, const std::string&)
{
    auto request = std::make_shared<ApplyRequest>();
    CLI::App* verb = app.add_subcommand("apply");
    verb->add_option("FILE", request->file)->required();
    verb->add_flag("--check", request->check);
    verb->add_flag("--json", request->json);
    verb->add_flag("--stop", request->stop);
    verb->add_flag("--set-passwords", request->setPasswords);
    verb->add_flag("--restart", request->restart);
    return [request] { return RunApply(*request); };
}

VerbRun AddHarden(CLI::App& app, const std::string&)
{
    auto request = std::make_shared<HardenRequest>();
    CLI::App* verb = app.add_subcommand("harden");
    verb->add_option("NAME", request->names)->required();
    verb->add_flag("--check", request->check);
    verb->add_flag("--json", request->json);
    verb->add_flag("--undo", request->undo);
    verb->add_flag("--restart", request->restart);
    verb->add_option("--writable", request->writable)->take_all()->expected(1);
    verb->add_option("--keep-privilege", request->keepPrivileges)->take_all()->expected(1);
    return [request] { return RunHarden(*request); };
}

VerbRun AddControl(CLI::App& app, const std::string& typed, const char* word, commands::ControlAction action)
{
    if (typed != word)
        return {};
    struct Options {
        ControlRequest request;
        std::vector<std::string> wait;
        CLI::Option* waitOption = nullptr;
    };
    auto options = std::make_shared<Options>();
    options->request.action = action;
    CLI::App* verb = app.add_subcommand(word);
    verb->add_option("NAME", options->request.name)->required();
    if (action == commands::ControlAction::Start)
        verb->add_option("PARAMETER", options->request.parameter);
    options->waitOption = verb->add_option("--wait", options->wait)->expected(0, 1);
    return [options, word] {
        if (options->waitOption->count() > 0) {
            options->request.wait = true;
            if (!ParseWaitSeconds(options->wait, options->request.waitSeconds))
                return UsageError(word, "--wait takes a whole number of seconds from 0 to " +
                                            std::to_string(kMaxWaitSeconds) + ".");
        }
        return RunControl(options->request);
    };
}
} // namespace

const std::vector<VerbEntry>& Verbs()
{
    static const std::vector<VerbEntry> rows = {
        {"list", "korvaldc list [--json]",
         "Lists the installed services that are neither disabled nor drivers, in the registry's order, as the main "
         "window's name box does.",
         nullptr, [](CLI::App& app, const std::string&) { return AddJsonOnly<RunList>(app, "list"); }},
        {"status", "korvaldc status NAME [--json]",
         "Shows the state of the service, the process id, the controls it accepts and its exit codes.\n"
         "JSON keys: name, state, pid, accepts, win32_exit_code, service_exit_code.",
         nullptr, [](CLI::App& app, const std::string&) { return AddNameAndJson<RunStatus>(app, "status"); }},
        {"config", "korvaldc config NAME [--json]",
         "Shows the service's whole configuration, as the properties window reads it; what the system cannot "
         "report is null.\nJSON keys: name, display, description, path, type, interactive, start, error, account, "
         "depends_on, sid_type, required_privileges, preshutdown_ms, triggers, security, dependents, hosted.",
         nullptr, [](CLI::App& app, const std::string&) { return AddNameAndJson<RunConfig>(app, "config"); }},
        {"install",
         "korvaldc install NAME PATH [--display TEXT] [--type own|shared|driver|filesystem] [--interactive]\n"
         "                 [--start boot|system|auto|delayed|demand|disabled] [--error "
         "ignore|normal|severe|critical]\n"
         "                 [--depend NAME]... [--account NAME] [--password-stdin] [--description TEXT]\n"
         "                 [--hosted|--not-hosted] [--harden]",
         "Creates the service. Defaults: type own, start demand, error ignore, display name NAME.\n"
         "--depend +GROUP names a group. The password is read as one line from standard input.\n"
         "A program that is not a service program needs --hosted (run by Korvald's host) or --not-hosted.\n"
         "--harden then runs korvaldc harden NAME on it.",
         nullptr,
         [](CLI::App& app, const std::string& typed) {
             return typed == "host" ? VerbRun() : AddInstallOptions(app, false);
         }},
        {"host", "korvaldc host NAME PROGRAM [ARGUMENT]... [install's options]",
         "Installs PROGRAM with its arguments as a service run by Korvald's host (korvaldc host).\n"
         "Put -- before the program's arguments when one begins with '-': korvaldc host Web web.exe -- --port 80\n"
         "Alone, \"korvaldc host\" is the host itself, started by the service manager.",
         TakeHostAlone,
         [](CLI::App& app, const std::string& typed) {
             return typed == "host" ? AddInstallOptions(app, true) : VerbRun();
         }},
        {"adopt", "korvaldc adopt NAME|--all [--restart] [--json] [--harden]",
         "Moves a service that NSSM runs (its program is nssm.exe) to Korvald's host, which reads the same values: "
         "only its path changes.\nPrints the former path (korvaldc set NAME path puts it back) and a warning for "
         "each stored value the host does not carry out.\n--all adopts every such service, one line each. A "
         "service that is not stopped is refused (1056) unless --restart stops it and starts it again.\n"
         "JSON: {name, former_path, path, ignored}, an array of them with --all. --harden then runs korvaldc harden "
         "on each (with --restart, restarting it).",
         nullptr, AddAdopt},
        {"set", "korvaldc set NAME FIELD VALUE... [--password-stdin]",
         "Changes one item, as the properties window writes it. Fields: display, description, path, type, "
         "interactive on|off, start, error,\naccount NAME (with --password-stdin), depend NAME... (none: remove "
         "all), recovery ACTION... (none, restart/MS, run/MS, reboot/MS;\nextra words reset=SECONDS, "
         "command=TEXT), sid-type none|unrestricted|restricted, privileges NAME... (none: remove all),\npreshutdown "
         "MS, trigger TRIGGER... (in sc triggerinfo's words: start/networkon, stop/domainleave, "
         "start/portopen/PORT;PROTOCOL,\nstart/custom/UUID/HEX...; none or delete: remove all), security SDDL (the D: "
         "part alone: the DACL).\nFor a hosted service, hook EVENT/ACTION COMMAND sets one of NSSM's event hooks "
         "(Start/Pre, Start/Post, Stop/Pre, Exit/Post, Power/Change,\nPower/Resume, Rotate/Pre, Rotate/Post): "
         "COMMAND is a whole command line, run with NSSM's variables; an empty one removes it.\n",
         TakeSetArgs, AddSet, HostedFieldsUsage},
        {"uninstall", "korvaldc uninstall NAME", "Marks the service for deletion.", nullptr, AddUninstall},
        {"start", "korvaldc start NAME [PARAMETER] [--wait [SECONDS]]",
         "Starts the service with one start parameter (empty when none is given).\n"
         "--wait waits until it runs (default 30 seconds; exit code 1053 on time-out).",
         nullptr,
         [](CLI::App& app, const std::string& typed) {
             return AddControl(app, typed, "start", commands::ControlAction::Start);
         }},
        {"stop", kControlSynopsis, kControlDetails, nullptr,
         [](CLI::App& app, const std::string& typed) {
             return AddControl(app, typed, "stop", commands::ControlAction::Stop);
         }},
        {"pause", kControlSynopsis, kControlDetails, nullptr,
         [](CLI::App& app, const std::string& typed) {
             return AddControl(app, typed, "pause", commands::ControlAction::Pause);
         }},
        {"continue", kControlSynopsis, kControlDetails, nullptr,
         [](CLI::App& app, const std::string& typed) {
             return AddControl(app, typed, "continue", commands::ControlAction::Continue);
         }},
        {"rotate", "korvaldc rotate NAME",
         "Asks a service run by Korvald's host to rotate its output files now (control 128, as NSSM's rotate): with "
         "AppRotateOnline on they rotate\nat the next line written; otherwise nothing changes and the service's "
         "event lines say so. Exit code 0 once the service took it\n(1062 when it is not running).",
         nullptr, AddRotate},
        {"audit", "korvaldc audit [--json] [--fail-on high|medium|low] [--fix]",
         "Lists what lets a normal user take over a service, as the security audit window does, high severity "
         "first.\nJSON: an array of {service, finding, severity, path, account}. With --fail-on, exits with 1 when "
         "a finding of that severity or higher exists.\n--fix makes the window's Fix on every row it can (an "
         "unquoted path goes in quotes) and prints one line per fix, done or refused with the reason; JSON rows "
         "then add fixed (true or false) and, when false, reason. --fail-on then counts only the rows not fixed.",
         nullptr, AddAudit},
        {"harden",
         "korvaldc harden NAME... [--check] [--json] [--undo] [--writable PATH]... [--keep-privilege NAME]... "
         "[--restart]",
         "Moves an own-process service off Local System: account NT SERVICE\\NAME, SID type unrestricted, only "
         "SeChangeNotifyPrivilege and the kept ones,\nand rights for that account alone on what it runs and writes "
         "(--writable adds paths). One line per change; --check changes nothing.\nWhen a step fails, what was done "
         "is undone. A running service is restarted only with --restart. --undo puts back what harden changed.\n"
         "JSON: an array of {name, account, sid_type, required_privileges, grants: [{path, rights}], changed}.",
         nullptr, AddHarden},
        {"export", "korvaldc export [NAME...] [--all]",
         "Prints the services file of the named services, or of every service that is not a driver with --all:\n"
         "{\"korvald\": 1, \"services\": [...]}, each entry complete, so that apply makes them again. What the "
         "system cannot read is left out;\npasswords are never exported (an account that needs one gets "
         "\"password_env\": null).",
         nullptr, AddExport, nullptr, base::TextEncoding::Utf8},
        {"apply", "korvaldc apply FILE|- [--check] [--json] [--stop] [--set-passwords] [--restart]",
         "Makes the services of the file so, after checking the whole file: creates the missing ones, changes the "
         "keys that differ,\nremoves those marked \"state\": \"absent\" (a running one only with --stop). One "
         "line per entry: created, changed: KEY..., unchanged,\nremoved. --check changes nothing and reports the "
         "same. --json: {changed, services: [{name, action, fields}], error}.\nA password comes from the "
         "environment variable named by password_env, written when the account changes or with --set-passwords.\n"
         "\"running\": true or false starts or stops the service and waits for it. A running service whose path, "
         "type, account, password or hosted\nvalues changed is reported \"restart needed\" (JSON: restart_needed), "
         "or restarted with --restart.",
         nullptr, AddApply, nullptr, base::TextEncoding::Utf8},
        {"version", kVersionSynopsis, kVersionDetails, nullptr,
         [](CLI::App& app, const std::string&) { return AddJsonOnly<RunVersion>(app, "version"); }},
        {"--version", kVersionSynopsis, kVersionDetails, TakeVersionOption, nullptr},
        {"help", "korvaldc help [VERB]", "Shows how to use korvaldc or one of its verbs.", TakeHelp, nullptr},
    };
    return rows;
}

const VerbEntry* FindVerb(const std::string& word)
{
    for (const VerbEntry& row : Verbs())
        if (word == row.word)
            return &row;
    return nullptr;
}
