// The catalogue's few ties to the machine, which the services file's parser
// and writer never reach: a path is quoted only when a desired configuration
// is built, the not-supported note is only printed by korvaldc config, and
// set's words alone are converted from the ANSI code page. The system's
// reading of a DACL stands here as the text rule alone, which it begins with.
#include "base/Utf8.h"
#include "services/commands/ConfigMessages.h"
#include "services/scm/SecurityText.h"
#include "services/scm/ServicePath.h"
#include "services/scm/ServiceSecurity.h"

const char commands::kNotSupportedNote[] = "Not supported by this system.";

CString scm::ServicePathForScm(const CString& path, DWORD, bool (*)(const char*))
{
    return path;
}

bool scm::IsExistingFile(const char*)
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

DWORD scm::CanonicalDacl(const std::string& sddl, std::string* canonical, std::string* problem)
{
    *problem = scm::DaclOnlyProblem(sddl);
    *canonical = sddl;
    return problem->empty() ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}
