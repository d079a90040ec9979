#include "services/scm/ServicePath.h"

#include "base/Utf8.h"
#include "services/scm/CommandLine.h"
#include "services/scm/ServiceType.h"

namespace scm
{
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

bool IsExistingUtf8File(const char* path)
{
    const DWORD attributes = ::GetFileAttributesW(base::Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileTest FileTestFor(base::TextEncoding encoding)
{
    return encoding == base::TextEncoding::Utf8 ? IsExistingUtf8File : IsExistingFile;
}

} // namespace scm
