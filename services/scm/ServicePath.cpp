#include "services/scm/ServicePath.h"

#include "services/scm/CommandLine.h"
#include "services/scm/ServiceType.h"

CString ServicePathForScm(const CString& path, DWORD serviceType, bool (*fileExists)(const char* path))
{
    if (!IsOwnOrSharedProcess(serviceType))
        return path;
    const CommandLine line = ParseCommandLine(path.str(), kInstallCommandLine, fileExists);
    // Only a program that takes the whole path, blanks included, goes in quotes.
    if (line.quoted || line.executable != path.str() || line.executable.find(' ') == std::string::npos)
        return path;
    return CString(QuotedCommandLine(line));
}

bool IsExistingFile(const char* path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
