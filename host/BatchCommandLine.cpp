#include "host/BatchCommandLine.h"

#include <cctype>
#include <cstring>

#include "base/AsciiCase.h"

namespace host
{
namespace
{
bool EndsWith(const std::string& text, const char* end)
{
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

size_t SkipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

// cmd.exe by its file name (with or without ".exe"), or %ComSpec% as stored.
bool IsInterpreter(const std::string& application)
{
    std::string name = base::LowerAscii(application);
    while (!name.empty() && (name.back() == '"' || IsBlank(name.back())))
        name.pop_back();
    const size_t slash = name.find_last_of("\\/\"");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return name == "cmd.exe" || name == "cmd" || name == "%comspec%";
}

// The word at `at`: up to the closing quote when quoted, else up to a blank.
std::string ReadWord(const std::string& text, size_t* at)
{
    if (*at < text.size() && text[*at] == '"') {
        const size_t close = text.find('"', *at + 1);
        const size_t end = close == std::string::npos ? text.size() : close;
        std::string word = text.substr(*at + 1, end - *at - 1);
        *at = close == std::string::npos ? text.size() : close + 1;
        return word;
    }
    const size_t start = *at;
    while (*at < text.size() && !IsBlank(text[*at]))
        ++*at;
    return text.substr(start, *at - start);
}
} // namespace

bool IsBatchFile(const std::string& path)
{
    const std::string lower = base::LowerAscii(path);
    return EndsWith(lower, ".bat") || EndsWith(lower, ".cmd");
}

bool FindBatchRun(const std::string& application, const std::string& parameters, BatchRun* run)
{
    if (IsBatchFile(application)) {
        run->file = application;
        run->arguments = parameters.substr(SkipBlanks(parameters, 0));
        return true;
    }
    if (!IsInterpreter(application))
        return false;
    size_t at = SkipBlanks(parameters, 0);
    for (;;) {
        if (at + 1 >= parameters.size() || parameters[at] != '/')
            return false;
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(parameters[at + 1])));
        const bool ends = at + 2 == parameters.size() || IsBlank(parameters[at + 2]);
        if (!ends)
            return false;
        at = SkipBlanks(parameters, at + 2);
        if (letter == 'c')
            break;
        if (letter != 'd' && letter != 'q' && letter != 's')
            return false;
    }
    // A word that is no batch file (the outer quotes of a line written for
    // /s, say) leaves the line as it is.
    const std::string file = ReadWord(parameters, &at);
    if (file.empty() || !IsBatchFile(file) || (at < parameters.size() && !IsBlank(parameters[at])))
        return false;
    run->file = file;
    run->arguments = parameters.substr(SkipBlanks(parameters, at));
    return true;
}

std::string QuoteBatchArgument(const std::string& argument)
{
    bool plain = !argument.empty();
    for (char c : argument) {
        const unsigned char byte = static_cast<unsigned char>(c);
        plain = plain && (byte >= 0x80 || std::isalnum(byte) || (c && std::strchr("#$*+-./:?@\\_", c)));
    }
    if (plain)
        return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::string JoinBatchArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + QuoteBatchArgument(argument);
    return line;
}

bool HoldsLineBreak(const std::string& argument)
{
    return argument.find_first_of("\r\n") != std::string::npos;
}

std::string BuildBatchCommandLine(const std::string& interpreter, const BatchRun& run,
                                  const std::vector<std::string>& extraArguments)
{
    std::string command = "\"" + run.file + "\"";
    if (!run.arguments.empty())
        command += " " + run.arguments;
    for (const std::string& argument : extraArguments)
        command += " " + QuoteBatchArgument(argument);
    std::string line = "\"" + interpreter + "\" /d /e:on /v:off /s /c \"";
    for (char c : command) {
        if (c == '%')
            line += "%%cd:~,";
        line += c;
    }
    return line + "\"";
}

} // namespace host
