// A batch file's command line from arbitrary bytes: an Application, its
// AppParameters and one start parameter, split at NULs. A batch file found is
// a batch file named in them, its arguments the end of AppParameters; a quoted
// start parameter reads back as it was; the line keeps the outer pair of
// quotes that /s strips.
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
        Check(line.compare(0, 20, "\"cmd.exe\" /d /s /c \"") == 0);
        Check(line.back() == '"');
        Check(line.find("\"" + run.file + "\"") == 20);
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
        Check(!start.empty() && start.find_first_of(" \t\"&|<>^(),;=") == std::string::npos);
    }
    return 0;
}
