// The catalogue's few ties to the machine, which the services file's parser
// and writer never reach: a path is quoted only when a desired configuration
// is built, and the not-supported note is only printed by korvaldc config.
#include "services/commands/ConfigMessages.h"
#include "services/scm/ServicePath.h"

const char kNotSupportedNote[] = "Not supported by this system.";

CString ServicePathForScm(const CString& path, DWORD, bool (*)(const char*))
{
    return path;
}

bool IsExistingFile(const char*)
{
    return false;
}
