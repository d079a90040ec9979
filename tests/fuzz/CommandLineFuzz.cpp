// A service command line from arbitrary bytes, read by each reader's rules
// (the first byte picks the rules and which candidate files "exist"): the
// parts are pieces of the line in order, a program quoted by the audit's Fix
// reads back the same, and a program and arguments joined as the recovery
// command reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "services/scm/CommandLine.h"

namespace
{
unsigned g_existing = 0;

// A candidate "exists" by a bit of the first byte, chosen by its length, so a
// run meets every kind of answer.
bool Exists(const char* path)
{
    return (g_existing >> (std::char_traits<char>::length(path) % 5)) & 1;
}

bool IsBlank(char c, const scm::CommandLineRules& rules)
{
    return c == ' ' || (rules.tabIsBlank && c == '\t');
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const scm::CommandLineRules* const all[] = {&scm::kScmCommandLine, &scm::kInstallCommandLine,
                                                &scm::kRecoveryCommandLine};
    const scm::CommandLineRules& rules = *all[data[0] % 3];
    g_existing = data[0] >> 2;
    const std::string command(reinterpret_cast<const char*>(data) + 1, size - 1);

    const scm::CommandLine line = scm::ParseCommandLine(command, rules, Exists);

    // The program, then the rest, each where the line has it.
    size_t start = 0;
    while (rules.skipLeadingBlanks && start < command.size() && IsBlank(command[start], rules))
        ++start;
    const std::string opening = line.quoted ? "\"" : "";
    Check(command.compare(start, opening.size() + line.executable.size(), opening + line.executable) == 0);
    Check(command.size() >= line.rest.size() &&
          command.compare(command.size() - line.rest.size(), line.rest.size(), line.rest) == 0);
    Check(start + opening.size() + line.executable.size() + line.rest.size() <= command.size());
    if (!line.quoted && !rules.trimRest)
        Check(command.substr(start) == line.executable + line.rest);
    if (rules.trimRest)
        Check(line.rest.empty() || !IsBlank(line.rest[0], rules));
    Check(line.file == line.executable || line.file == line.executable + ".exe");
    Check(line.triedFirst.empty() || (rules.unquotedEnd == scm::UnquotedEnd::AsScmRuns && !line.quoted));
    for (const std::string& tried : line.triedFirst)
        Check(tried.size() < line.file.size() + 4);

    // Quoted by the Fix, the program reads back the same.
    if (line.executable.find('"') == std::string::npos) {
        const scm::CommandLine again = scm::ParseCommandLine(scm::QuotedCommandLine(line), rules, Exists);
        Check(again.quoted && again.executable == line.executable && again.triedFirst.empty());
        if (!rules.trimRest)
            Check(again.rest == line.rest);
    }

    // Joined as the recovery command, program and arguments read back the same.
    if (!line.executable.empty() && line.executable.find('"') == std::string::npos &&
        (line.rest.empty() || line.rest[0] != ' ')) {
        const scm::CommandLine back =
            scm::ParseCommandLine(scm::JoinCommandLine(line.executable, line.rest), scm::kRecoveryCommandLine, nullptr);
        Check(back.executable == line.executable && back.rest == line.rest);
    }

    // The quoting rule: the line unchanged, or the program found put in quotes
    // where it stands, followed by exactly what followed it.
    const scm::ProgramQuoting quoting = scm::QuoteProgram(command, Exists);
    if (quoting.command != command) {
        Check(quoting.found && !quoting.program.empty());
        Check(command.compare(0, quoting.program.size(), quoting.program) == 0);
        Check(quoting.command == "\"" + quoting.program + "\"" + command.substr(quoting.program.size()));
    }
    Check(quoting.found || quoting.program.empty());
    Check(scm::QuoteProgram(quoting.command, Exists).command == quoting.command);

    scm::IsHostedCommandLine(line);
    // The other wrapper's program is a file named nssm.exe: its whole last name.
    if (scm::IsNssmCommandLine(line)) {
        const size_t size = line.file.size();
        Check(size >= 8 && strcasecmp(line.file.c_str() + size - 8, "nssm.exe") == 0);
        Check(size == 8 || line.file[size - 9] == '\\' || line.file[size - 9] == '/');
    }
    return 0;
}
