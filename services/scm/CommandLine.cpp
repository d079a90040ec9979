#include "services/scm/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace scm
{
const CommandLineRules kScmCommandLine = {UnquotedEnd::AsScmRuns, true, true, false};
const CommandLineRules kInstallCommandLine = {UnquotedEnd::FirstExisting, true, false, true};
const CommandLineRules kRecoveryCommandLine = {UnquotedEnd::FirstBlank, false, false, true};

namespace
{

std::string LowerCopy(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && LowerCopy(text.substr(text.size() - length)) == LowerCopy(suffix);
}

bool IsBlank(char c, const CommandLineRules& rules)
{
    return c == ' ' || (rules.tabIsBlank && c == '\t');
}

size_t SkipBlanks(const std::string& text, size_t from, const CommandLineRules& rules)
{
    while (from < text.size() && IsBlank(text[from], rules))
        ++from;
    return from;
}

size_t FirstBlank(const std::string& text, size_t from, const CommandLineRules& rules)
{
    while (from < text.size() && !IsBlank(text[from], rules))
        ++from;
    return from;
}

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

// CreateProcess adds ".exe" when the last name carries no extension.
std::string CandidateFile(const std::string& written)
{
    if (written.empty())
        return written;
    const size_t separator = LastSeparator(written);
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    if (written.find('.', nameStart) == std::string::npos)
        return written + ".exe";
    return written;
}

// Where each candidate of the unquoted line that starts at `start` ends: every
// prefix that ends before a blank, then the whole line.
std::vector<size_t> CandidateEnds(const std::string& command, size_t start, const CommandLineRules& rules)
{
    std::vector<size_t> ends;
    for (size_t i = start + 1; i < command.size(); ++i) {
        if (IsBlank(command[i], rules) && !IsBlank(command[i - 1], rules))
            ends.push_back(i);
    }
    ends.push_back(command.size());
    return ends;
}

// Windows tries a candidate as written, then with ".exe" when its last name
// has no extension.
bool CandidateExists(const std::string& written, bool (*fileExists)(const char* path))
{
    if (written.empty())
        return false;
    if (fileExists(written.c_str()))
        return true;
    const std::string file = CandidateFile(written);
    return file != written && fileExists(file.c_str());
}

// Where the program of the unquoted line that starts at `start` ends: the
// first candidate that exists, else the first blank; fills found.
size_t FirstExistingEnd(const std::string& command, size_t start, const CommandLineRules& rules,
                        bool (*fileExists)(const char* path), CommandLine& line)
{
    for (const size_t end : CandidateEnds(command, start, rules)) {
        if (CandidateExists(command.substr(start, end - start), fileExists)) {
            line.found = true;
            return end;
        }
    }
    return FirstBlank(command, start, rules);
}

// Where the program of the unquoted line that starts at `start` ends, as the
// service manager reads it; fills triedFirst and found.
size_t ScmProgramEnd(const std::string& command, size_t start, const CommandLineRules& rules,
                     bool (*fileExists)(const char* path), CommandLine& line)
{
    const std::vector<size_t> ends = CandidateEnds(command, start, rules);

    // The program the administrator meant ends in ".exe"; without such a
    // candidate, the first one that exists runs.
    size_t chosen = ends.size();
    for (size_t i = 0; i < ends.size() && chosen == ends.size(); ++i) {
        if (EndsWithNoCase(command.substr(start, ends[i] - start), ".exe"))
            chosen = i;
    }
    for (size_t i = 0; i < ends.size() && chosen == ends.size(); ++i) {
        if (fileExists(CandidateFile(command.substr(start, ends[i] - start)).c_str()))
            chosen = i;
    }
    if (chosen == ends.size())
        chosen = ends.size() - 1;
    const std::string file = CandidateFile(command.substr(start, ends[chosen] - start));
    line.found = !file.empty() && fileExists(file.c_str());
    for (size_t i = 0; i < chosen; ++i)
        line.triedFirst.push_back(CandidateFile(command.substr(start, ends[i] - start)));
    return ends[chosen];
}

} // namespace

CommandLine ParseCommandLine(const std::string& command, const CommandLineRules& rules,
                             bool (*fileExists)(const char* path))
{
    CommandLine line;
    const size_t start = rules.skipLeadingBlanks ? SkipBlanks(command, 0, rules) : 0;
    size_t end = command.size(); // where the rest starts
    if (start < command.size() && command[start] == '"') {
        const size_t close = command.find('"', start + 1);
        line.quoted = true;
        line.executable = command.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
        end = close == std::string::npos ? command.size() : close + 1;
        line.file = CandidateFile(line.executable);
        if (rules.unquotedEnd == UnquotedEnd::AsScmRuns)
            line.found = !line.executable.empty() && fileExists(line.file.c_str());
        else if (rules.unquotedEnd == UnquotedEnd::FirstExisting)
            line.found = CandidateExists(line.executable, fileExists);
    } else {
        switch (rules.unquotedEnd) {
        case UnquotedEnd::AsScmRuns: end = ScmProgramEnd(command, start, rules, fileExists, line); break;
        case UnquotedEnd::FirstExisting: end = FirstExistingEnd(command, start, rules, fileExists, line); break;
        case UnquotedEnd::FirstBlank: end = FirstBlank(command, start, rules); break;
        }
        line.executable = command.substr(start, end - start);
        line.file = CandidateFile(line.executable);
    }
    line.rest = command.substr(rules.trimRest ? SkipBlanks(command, end, rules) : end);
    return line;
}

std::string QuotedCommandLine(const CommandLine& line)
{
    return "\"" + line.executable + "\"" + line.rest;
}

ProgramQuoting QuoteProgram(const std::string& command, bool (*fileExists)(const char* path))
{
    // The install reading, with the arguments kept exactly as they follow.
    CommandLineRules rules = kInstallCommandLine;
    rules.trimRest = false;
    const CommandLine line = ParseCommandLine(command, rules, fileExists);
    ProgramQuoting quoting;
    quoting.found = line.found;
    quoting.command = command;
    if (!line.found)
        return quoting;
    quoting.program = line.executable;
    quoting.file = fileExists(line.executable.c_str()) ? line.executable : line.file;
    if (!line.quoted && line.executable.find_first_of(" \t") != std::string::npos)
        quoting.command = QuotedCommandLine(line);
    return quoting;
}

std::string JoinCommandLine(const std::string& program, const std::string& arguments)
{
    std::string command = program;
    if (!program.empty() && program[0] != '"' && program.find(' ') != std::string::npos)
        command = "\"" + program + "\"";
    if (!arguments.empty())
        command += (command.empty() ? "" : " ") + arguments;
    return command;
}

bool IsHostedCommandLine(const CommandLine& line)
{
    const size_t separator = LastSeparator(line.executable);
    const std::string name = LowerCopy(line.executable.substr(separator == std::string::npos ? 0 : separator + 1));
    if (name != "korvaldc.exe" && name != "korvaldc")
        return false;
    // The host's verb is the first word of the rest, blanks or tabs around it.
    size_t first = 0;
    while (first < line.rest.size() && (line.rest[first] == ' ' || line.rest[first] == '\t'))
        ++first;
    size_t last = first;
    while (last < line.rest.size() && line.rest[last] != ' ' && line.rest[last] != '\t')
        ++last;
    return LowerCopy(line.rest.substr(first, last - first)) == "host";
}

bool IsNssmCommandLine(const CommandLine& line)
{
    const size_t separator = LastSeparator(line.file);
    return LowerCopy(line.file.substr(separator == std::string::npos ? 0 : separator + 1)) == "nssm.exe";
}

} // namespace scm
