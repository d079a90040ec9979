#pragma once
// How the host runs a batch file: through the command interpreter with /s, so
// that cmd strips only the outer pair of quotes it adds itself and the file's
// path (with "(", ")" or "&" in it), quoted arguments and start parameters
// all reach the script as written. cmd splits and acts on the line by rules of
// its own, not the C runtime's: text for it is quoted by those rules.
#include <string>
#include <vector>

namespace host
{

// A batch file and the arguments written after it.
struct BatchRun {
    std::string file;
    std::string arguments;
};

// True for a path ending in ".bat" or ".cmd" (any case).
bool IsBatchFile(const std::string& path);

// The batch file a service runs, read from its Application and AppParameters:
// the Application itself when it is a batch file, or the first word after
// "/c" when the Application is the command interpreter (cmd.exe, or
// "%ComSpec%" unexpanded) and that word names a batch file ("/c "<file>"
// arguments", as a hosted install writes it; switches /d, /q and /s may come
// first). False for any other program, which runs as it is.
bool FindBatchRun(const std::string& application, const std::string& parameters, BatchRun* run);

// One argument as a batch file's: as it is when it holds only letters,
// digits, characters beyond ASCII and # $ * + - . / : ? @ \ _ (none of them
// acted on or split at by cmd); else in quotes, a quote inside doubled (cmd's
// only way to keep one inside a quoted argument; the batch file's %1 holds it
// so). Empty, it is "".
std::string QuoteBatchArgument(const std::string& argument);
// The arguments each quoted so, one blank between them: AppParameters as a
// batch file is to be given them.
std::string JoinBatchArguments(const std::vector<std::string>& arguments);
// True when an argument holds a line break, which ends cmd's command line
// there: a batch file cannot be given it.
bool HoldsLineBreak(const std::string& argument);

// "<interpreter>" /d /e:on /v:off /s /c ""<file>" <arguments> <each start
// parameter>": /d leaves out the interpreter's AutoRun commands, /v:off keeps
// "!" as it is whatever the machine's default, /s strips just the outer
// quotes. Each "%" left in the line (a variable of the service's environment
// was expanded when AppParameters was read) becomes "%%cd:~,%", which cmd
// (its extensions on, /e:on) reads as a "%" followed by an empty part of
// %cd%: no text of the line is taken for a variable's name, so no value can
// bring quotes or commands into it.
std::string BuildBatchCommandLine(const std::string& interpreter, const BatchRun& run,
                                  const std::vector<std::string>& extraArguments);

} // namespace host
