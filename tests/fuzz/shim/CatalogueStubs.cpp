// The catalogue's few ties to the machine, which the services file's parser
// and writer never reach: a path is quoted only when a desired configuration
// is built, the not-supported note is only printed by korvaldc config, and
// set's words alone are converted from the ANSI code page.
#include "services/commands/ConfigMessages.h"
#include "base/Utf8.h"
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

std::string base::AnsiToUtf8(const std::string& text)
{
    return text;
}

bool base::Utf8ToAnsi(const std::string& text, std::string* ansi)
{
    *ansi = text;
    return true;
}
