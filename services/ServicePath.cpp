#include "services/ServicePath.h"

CString ServicePathForScm(const CString& path, DWORD serviceType, bool (*fileExists)(const char* path))
{
    const DWORD baseType = serviceType & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS);
    const bool win32Service = baseType == SERVICE_WIN32_OWN_PROCESS || baseType == SERVICE_WIN32_SHARE_PROCESS;
    if (!win32Service || path.IsEmpty() || path[0] == '"' || path.str().find(' ') == std::string::npos)
        return path;
    if (!fileExists(path))
        return path;
    return "\"" + path + "\"";
}

bool IsExistingFile(const char* path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
