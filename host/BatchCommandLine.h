#pragma once
// How the host runs a batch file: through the command interpreter with /s, so
// that cmd strips only the outer pair of quotes it adds itself and the file's
// path (with "(", ")" or "&" in it), quoted arguments and start parameters
// all reach the script as written.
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

// One start parameter as a batch file's argument: in quotes when it is empty
// or holds a blank or a character cmd would act on (& | < > ^ ( ) , ; =),
// with a quote inside doubled.
std::string QuoteBatchArgument(const std::string& argument);

// "<interpreter>" /d /s /c ""<file>" <arguments> <each start parameter>":
// /d leaves out the interpreter's AutoRun commands, /s strips just the outer
// quotes.
std::string BuildBatchCommandLine(const std::string& interpreter, const BatchRun& run,
                                  const std::vector<std::string>& extraArguments);

} // namespace host
