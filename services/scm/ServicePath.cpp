#include "services/scm/ServicePath.h"

#include "services/scm/CommandLine.h"
#include "services/scm/ServiceType.h"

CString ServicePathForScm(const CString& path, DWORD serviceType, bool (*fileExists)(const char* path))
{
    if (!IsOwnOrSharedProcess(serviceType))
        return path;
    return CString(QuoteProgram(path.str(), fileExists).command);
}

bool IsExistingFile(const char* path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
