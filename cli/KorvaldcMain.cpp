// korvaldc: everything Korvald does, from a script. Parses the verb and its
// options and hands them to the verb; never a window, never a question.
#include <CLI/CLI.hpp>

#include "cli/Arguments.h"
#include "cli/HostedWords.h"
#include "cli/OptionWords.h"
#include "cli/Output.h"
#include "cli/Usage.h"
#include "cli/Verbs.h"
#include "host/HostService.h"
#include "services/AuditRules.h"

namespace
{
const int kUsageError = ERROR_INVALID_PARAMETER;
// --wait's limit: its milliseconds must fit the tick arithmetic comfortably.
const unsigned long kMaxWaitSeconds = 24UL * 60 * 60;

int UsageError(const std::string& verb, const std::string& message)
{
    PrintError("korvaldc: " + message);
    PrintTextToError(verb.empty() ? GeneralUsage() : VerbUsage(verb));
    return kUsageError;
}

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

// "korvaldc host" alone is the ImagePath of a hosted service: it runs the
// program set under the service's Parameters key.
int RunHost()
{
    const int result = RunHostService();
    if (result == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
        PrintError("korvaldc host runs only as a service, started by the service manager.");
    return result;
}

int Help(const std::vector<std::string>& arguments)
{
    if (arguments.size() == 1) {
        PrintText(GeneralUsage());
        return 0;
    }
    if (arguments.size() == 2 && IsVerb(arguments[1])) {
        PrintText(VerbUsage(arguments[1]));
        return 0;
    }
    return UsageError("", arguments.size() == 2 ? "Unknown verb: " + arguments[1] : "help takes one verb at most.");
}

// "set NAME args WORD...": the words are the hosted program's own, options of
// its own included ("--port 80 -v"), so none of them is read as korvaldc's.
bool IsSetArgs(const std::vector<std::string>& arguments)
{
    return arguments.size() >= 3 && arguments[0] == "set" && arguments[2] == "args" && !arguments[1].empty() &&
           arguments[1][0] != '-';
}

SetRequest SetArgsRequest(const std::vector<std::string>& arguments)
{
    SetRequest request;
    request.name = arguments[1];
    request.field = arguments[2];
    auto first = arguments.begin() + 3;
    // "--" is taken as korvaldc host takes it: the end of korvaldc's options.
    if (first != arguments.end() && *first == "--")
        ++first;
    request.values.assign(first, arguments.end());
    return request;
}

// Each verb's options as CLI11 fills them.
struct Parsed {
    bool json = false;
    std::string name;
    InstallRequest install;
    ControlRequest control;
    SetRequest set;
    std::vector<std::string> wait;
};

int Run(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return UsageError("", "Name a verb.");
    const std::string& verb = arguments[0];
    if (verb == "help")
        return Help(arguments);
    if (verb == "host" && arguments.size() == 1)
        return RunHost();
    if (!IsVerb(verb))
        return UsageError("", "Unknown verb: " + verb);
    if (IsSetArgs(arguments))
        return RunSet(SetArgsRequest(arguments));

    CLI::App app("korvaldc", "korvaldc");
    app.require_subcommand(1, 1);
    Parsed parsed;

    CLI::App* list = app.add_subcommand("list");
    list->add_flag("--json", parsed.json);

    CLI::App* status = app.add_subcommand("status");
    status->add_option("NAME", parsed.name)->required();
    status->add_flag("--json", parsed.json);

    CLI::App* config = app.add_subcommand("config");
    config->add_option("NAME", parsed.name)->required();
    config->add_flag("--json", parsed.json);

    CLI::App* set = app.add_subcommand("set");
    set->add_option("NAME", parsed.set.name)->required();
    set->add_option("FIELD", parsed.set.field)->required();
    set->add_option("VALUE", parsed.set.values);
    set->add_flag("--password-stdin", parsed.set.passwordStdin);

    CLI::App* uninstall = app.add_subcommand("uninstall");
    uninstall->add_option("NAME", parsed.name)->required();

    InstallRequest& install = parsed.install;
    std::vector<std::string> hostArguments;
    // install and host share their options; only the one named is added.
    CLI::App* installVerb = app.add_subcommand(verb == "host" ? "host" : "install");
    installVerb->add_option("NAME", install.name)->required();
    installVerb->add_option(verb == "host" ? "PROGRAM" : "PATH", install.path)->required();
    if (verb == "host")
        installVerb->add_option("ARGUMENT", hostArguments);
    CLI::Option* display = installVerb->add_option("--display", install.display);
    installVerb->add_option("--type", install.type)->check(CLI::IsMember(ServiceTypeWords()));
    installVerb->add_flag("--interactive", install.interactive);
    installVerb->add_option("--start", install.start)->check(CLI::IsMember(StartWords()));
    installVerb->add_option("--error", install.error)->check(CLI::IsMember(ErrorControlWords()));
    installVerb->add_option("--depend", install.depend)->take_all()->expected(1);
    CLI::Option* account = installVerb->add_option("--account", install.account);
    installVerb->add_flag("--password-stdin", install.passwordStdin)->needs(account);
    CLI::Option* description = installVerb->add_option("--description", install.description);
    if (verb == "install") {
        CLI::Option* hosted = installVerb->add_flag("--hosted", install.hosted);
        installVerb->add_flag("--not-hosted", install.notHosted)->excludes(hosted);
    }

    AuditRequest auditRequest;
    CLI::App* auditVerb = app.add_subcommand("audit");
    auditVerb->add_flag("--json", auditRequest.json);
    CLI::Option* failOn = auditVerb->add_option("--fail-on", auditRequest.failOn)
                              ->check(CLI::IsMember({audit::SeverityName(audit::Severity::High),
                                                     audit::SeverityName(audit::Severity::Medium),
                                                     audit::SeverityName(audit::Severity::Low)}));

    const struct {
        const char* word;
        ControlVerb verb;
    } controls[] = {{"start", ControlVerb::Start},
                    {"stop", ControlVerb::Stop},
                    {"pause", ControlVerb::Pause},
                    {"continue", ControlVerb::Continue}};
    CLI::Option* wait = nullptr;
    for (const auto& control : controls) {
        if (verb != control.word)
            continue;
        parsed.control.verb = control.verb;
        CLI::App* sub = app.add_subcommand(control.word);
        sub->add_option("NAME", parsed.control.name)->required();
        if (control.verb == ControlVerb::Start)
            sub->add_option("PARAMETER", parsed.control.parameter);
        wait = sub->add_option("--wait", parsed.wait)->expected(0, 1);
    }

    try {
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        PrintText(VerbUsage(verb));
        return 0;
    } catch (const CLI::ParseError& error) {
        return UsageError(verb, error.what());
    }

    if (verb == "list")
        return RunList(parsed.json);
    if (verb == "status")
        return RunStatus(parsed.name, parsed.json);
    if (verb == "uninstall")
        return RunUninstall(parsed.name);
    if (verb == "config")
        return RunConfig(parsed.name, parsed.json);
    if (verb == "set")
        return RunSet(parsed.set);
    if (verb == "audit") {
        auditRequest.failOnGiven = failOn->count() > 0;
        return RunAudit(auditRequest);
    }
    if (verb == "install" || verb == "host") {
        if (verb == "host")
            install.hostArguments = JoinArguments(hostArguments);
        install.displayGiven = display->count() > 0;
        install.descriptionGiven = description->count() > 0;
        return RunInstall(install);
    }
    if (wait && wait->count() > 0) {
        parsed.control.wait = true;
        if (!ParseWaitSeconds(parsed.wait, parsed.control.waitSeconds))
            return UsageError(verb, "--wait takes a whole number of seconds from 0 to " +
                                        std::to_string(kMaxWaitSeconds) + ".");
    }
    return RunControl(parsed.control);
}
} // namespace

// The wide entry point: the C runtime splits the UTF-16 command line, so that
// text the code page lacks can be told from text it has.
int wmain(int argc, wchar_t** argv)
{
    const CommandLine line = ReadCommandLine(argc, argv);
    if (line.unconvertible != 0)
        return UsageError("", "Argument " + std::to_string(line.unconvertible) +
                                  " holds a character that the ANSI code page cannot show.");
    try {
        return Run(line.arguments);
    } catch (const std::exception& error) {
        // Nothing may end korvaldc without a line a script can read.
        return Fail(ERROR_INTERNAL_ERROR, std::string("korvaldc: ") + error.what());
    }
}
