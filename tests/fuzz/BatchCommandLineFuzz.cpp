// A batch file's command line from arbitrary bytes: an Application, its
// AppParameters and one start parameter, split at NULs. A batch file found is
// a batch file named in them, its arguments the end of AppParameters; a quoted
// start parameter reads back as it was, and one left bare holds nothing cmd
// acts on; the line keeps the outer pair of quotes that /s strips and leaves
// no "%" for cmd to expand.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/BatchCommandLine.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Part(const std::string& input, size_t* at)
{
    const size_t end = input.find('\0', *at);
    const std::string part = input.substr(*at, end == std::string::npos ? std::string::npos : end - *at);
    *at = end == std::string::npos ? input.size() : end + 1;
    return part;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    const std::string application = Part(input, &at);
    const std::string parameters = Part(input, &at);
    const std::string start = Part(input, &at);

    host::BatchRun run;
    if (host::FindBatchRun(application, parameters, &run)) {
        Check(!run.file.empty() && host::IsBatchFile(run.file));
        Check(run.file == application || parameters.find(run.file) != std::string::npos);
        Check(EndsWith(parameters, run.arguments));
        Check(run.arguments.empty() || (run.arguments[0] != ' ' && run.arguments[0] != '\t'));
        const std::string line = host::BuildBatchCommandLine("cmd.exe", run, {start});
        const std::string prefix = "\"cmd.exe\" /d /e:on /v:off /s /c \"";
        Check(line.compare(0, prefix.size(), prefix) == 0);
        Check(line.back() == '"');
        // No "%" is left for cmd to take a variable's name after: each one
        // stands in "%%cd:~,%", which reads back as "%".
        const std::string body = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        std::string command;
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '%') {
                Check(body.compare(i, 8, "%%cd:~,%") == 0);
                i += 7;
            }
            command += body[i];
        }
        Check(command == "\"" + run.file + "\"" + (run.arguments.empty() ? "" : " " + run.arguments) + " " +
                             host::QuoteBatchArgument(start));
    }

    const std::string quoted = host::QuoteBatchArgument(start);
    if (quoted != start) {
        Check(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
        std::string back;
        for (size_t i = 1; i + 1 < quoted.size(); ++i) {
            back += quoted[i];
            if (quoted[i] == '"') {
                Check(quoted[i + 1] == '"');
                ++i;
            }
        }
        Check(back == start);
    } else {
        // Left bare only when cmd neither splits at nor acts on any character of it.
        Check(!start.empty() && start.find_first_of(std::string(" \t\"&|<>^(),;=%!'`\0\r\n", 20)) == std::string::npos);
    }
    Check(host::JoinBatchArguments({start, start}) == quoted + " " + quoted);
    return 0;
}
