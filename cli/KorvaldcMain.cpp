// korvaldc: everything Korvald does, from a script. Finds the verb in the
// table, parses its options and runs it; never a window, never a question.
#include <CLI/CLI.hpp>

#include "base/SystemLibraries.h"
#include "cli/Arguments.h"
#include "cli/Output.h"
#include "cli/Usage.h"
#include "cli/VerbTable.h"

namespace
{
// The words are in the encoding the verb's row names.
int Run(const std::vector<std::string>& arguments, base::TextEncoding encoding)
{
    if (arguments.empty())
        return UsageError("", "Name a verb.");
    const std::string& typed = arguments[0];
    const VerbEntry* verb = FindVerb(typed);
    if (!verb)
        return UsageError("", "Unknown verb: " + typed);
    int exitCode = 0;
    if (verb->takeWords && verb->takeWords(arguments, exitCode))
        return exitCode;

    // Every verb's options are known to the parser, as a verb's words may
    // name another verb.
    CLI::App app("korvaldc", "korvaldc");
    app.require_subcommand(1, 1);
    VerbRun run;
    for (const VerbEntry& entry : Verbs()) {
        if (!entry.addOptions)
            continue;
        VerbRun added = entry.addOptions(app, typed);
        if (&entry == verb)
            run = std::move(added);
    }
    if (!run)
        return UsageError(typed, "Unknown verb: " + typed);

    try {
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        PrintText(VerbUsage(typed));
        return 0;
    } catch (const CLI::ParseError& error) {
        return UsageError(typed, error.what(), encoding);
    }
    return run();
}
} // namespace

// The wide entry point: the C runtime splits the UTF-16 command line, so that
// text the code page lacks can be told from text it has.
int wmain(int argc, wchar_t** argv)
{
    base::LoadLibrariesFromSystem32();
    const cli::CommandLine line = cli::ReadCommandLine(argc, argv);
    // Every verb is ASCII, the same word in either encoding; a first argument
    // the code page lacks is no verb, and is refused below.
    const VerbEntry* verb = line.utf8Arguments.empty() ? nullptr : FindVerb(line.utf8Arguments[0]);
    const base::TextEncoding encoding = verb ? verb->words : base::TextEncoding::Ansi;
    const bool utf8 = encoding == base::TextEncoding::Utf8;
    if (!utf8 && line.unconvertible != 0)
        return UsageError("", "Argument " + std::to_string(line.unconvertible) +
                                  " holds a character that the ANSI code page cannot show.");
    try {
        return Run(utf8 ? line.utf8Arguments : line.arguments, encoding);
    } catch (const std::exception& error) {
        // Nothing may end korvaldc without a line a script can read.
        return Fail(ERROR_INTERNAL_ERROR, std::string("korvaldc: ") + error.what());
    }
}
