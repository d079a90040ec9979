#include "services/hosting/HostEventSource.h"

#include <vector>

#include "platform/Registry.h"
#include "services/hosting/HostFileRules.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/NamedKeys.h"
#include "services/scm/ScmQueries.h"

namespace hosted
{
namespace
{
const char kEventMessageFile[] = "EventMessageFile";
const char kTypesSupported[] = "TypesSupported";
} // namespace

std::string EventSourceKeyPath(const std::string& serviceName)
{
    return std::string(scm::kServicesKeyPath) + "\\EventLog\\Application\\" + serviceName;
}

namespace
{
// Whether the source's key exists, and if so whether it is Korvald's.
enum class SourceOwner { None, Korvald, Other };

SourceOwner OwnerOf(const std::string& path, base::TextEncoding encoding)
{
    platform::RegKey key;
    if (hosted::OpenKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE, &key, encoding) != ERROR_SUCCESS)
        return SourceOwner::None;
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!hosted::ReadRaw(key.get(), kEventMessageFile, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return SourceOwner::Other;
    data.push_back(0);
    return IsHostMessageFile(reinterpret_cast<const char*>(data.data())) ? SourceOwner::Korvald : SourceOwner::Other;
}
} // namespace

LONG RegisterHostEventSource(const std::string& serviceName, const std::string& hostPath, bool* foreign,
                             base::TextEncoding encoding)
{
    const std::string path = EventSourceKeyPath(serviceName);
    *foreign = OwnerOf(path, encoding) == SourceOwner::Other;
    if (*foreign)
        return ERROR_SUCCESS;
    platform::RegKey key;
    DWORD disposition = 0;
    LONG code = hosted::CreateKey(HKEY_LOCAL_MACHINE, path, KEY_SET_VALUE, &key, &disposition, encoding);
    if (code != ERROR_SUCCESS)
        return code;
    code = hosted::WriteString(key.get(), kEventMessageFile, hostPath);
    if (code == ERROR_SUCCESS)
        code = hosted::WriteDword(key.get(), kTypesSupported,
                                  EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE);
    key.reset();
    // A key made here and left without its message file would be nobody's
    // source, and RemoveHostEventSource could not tell it as the host's.
    if (code != ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY)
        hosted::DeleteTree(HKEY_LOCAL_MACHINE, path, encoding);
    return code;
}

std::string ForeignEventSourceText(const std::string& serviceName)
{
    return "The event log source " + serviceName +
           " belongs to another program: it was left as it is, and no source was registered for the host.";
}

void RemoveHostEventSource(const std::string& serviceName, base::TextEncoding encoding)
{
    const std::string path = EventSourceKeyPath(serviceName);
    if (OwnerOf(path, encoding) == SourceOwner::Korvald)
        hosted::DeleteTree(HKEY_LOCAL_MACHINE, path, encoding);
}

} // namespace hosted
