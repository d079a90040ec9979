#pragma once
// The one reader of a service's command line (an ImagePath, a path typed for
// install, the recovery program's command): where its program ends and what
// follows. Each caller reads it by a set of rules of its own, named here.
// Plain text in, plain text out: no system call but the caller's file test.
#include <string>
#include <vector>

namespace scm
{
// Where the program of an unquoted command line ends.
enum class UnquotedEnd {
    FirstBlank, // at the first blank
    AsScmRuns,  // as CreateProcess without an application name: see kScmCommandLine
    // The first candidate that exists, in the order Windows tries them: see
    // kInstallCommandLine. At the first blank when none exists.
    FirstExisting,
};

struct CommandLineRules {
    UnquotedEnd unquotedEnd = UnquotedEnd::FirstBlank;
    bool tabIsBlank = false;        // a tab separates as a space does
    bool skipLeadingBlanks = false; // blanks before the program are passed over
    // The rest loses its leading blanks (the arguments as a box shows them);
    // else it keeps them, so that the line can be put together again exactly.
    bool trimRest = false;
};

// How the service manager runs a Win32 service's command line: a quoted path
// ends at its closing quote; an unquoted one is tried up to each blank in turn
// (".exe" added when the last name has no extension). The program is the first
// candidate written with ".exe" (where the administrator meant it to end, even
// when a shorter candidate has been planted), else the first that exists, else
// the whole line. The audit's reading, and the host's.
extern const CommandLineRules kScmCommandLine;
// A path typed for install, read as Windows will run it: an unquoted line is
// tried up to each blank in turn and as a whole, each prefix as written, then
// with ".exe" added when its last name has no extension; the program is the
// first that exists, else the line up to its first blank. The arguments
// without their leading blanks.
extern const CommandLineRules kInstallCommandLine;
// The recovery program's command: up to the first blank unless quoted, the
// parameters without their leading blanks.
extern const CommandLineRules kRecoveryCommandLine;

struct CommandLine {
    std::string executable; // the program, as written (no quotes)
    std::string file;       // the file that runs: the program, ".exe" added when it has no extension
    std::string rest;       // what follows the program (its leading blanks as the rules say)
    bool quoted = false;
    // AsScmRuns and FirstExisting: the file exists. AsScmRuns only: the files
    // Windows tries before it
    // for an unquoted command line with blanks ("C:\Program.exe" for
    // "C:\Program Files\A\svc.exe").
    bool found = false;
    std::vector<std::string> triedFirst;
};

// Reads the command line by the rules. `fileExists` is asked only by the
// FirstExisting and AsScmRuns rules (it may be null for FirstBlank).
CommandLine ParseCommandLine(const std::string& command, const CommandLineRules& rules,
                             bool (*fileExists)(const char* path));

// The line with its program in double quotes, the rest kept as it was: the
// form the install command and the audit's Fix give a path with a blank.
std::string QuotedCommandLine(const CommandLine& line);

struct ProgramQuoting {
    // The program Windows runs exists: a candidate of an unquoted line, or the
    // program of a quoted one.
    bool found = false;
    std::string program; // as written, when found
    std::string file;    // the file found: the program as written, or with ".exe" added
    // The line to store: the program found put in double quotes when it holds
    // a blank and is not quoted yet, everything after it kept as it was; else
    // the line unchanged.
    std::string command;
};

// The one quoting rule of install and of the audit's Fix: the candidates of
// an unquoted line are walked in the order Windows tries them (as
// kInstallCommandLine reads it), the first that exists is the program.
ProgramQuoting QuoteProgram(const std::string& command, bool (*fileExists)(const char* path));

// A command line from a program and its arguments: the program quoted when it
// holds a blank and is not quoted yet, the arguments after one blank.
std::string JoinCommandLine(const std::string& program, const std::string& arguments);

// True when the command line runs our service host ("korvaldc.exe host").
bool IsHostedCommandLine(const CommandLine& line);
// True when the file the command line runs is named nssm.exe (any case, any
// folder): a service of the other wrapper whose values our host reads.
bool IsNssmCommandLine(const CommandLine& line);

} // namespace scm
