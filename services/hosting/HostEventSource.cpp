#include "services/hosting/HostEventSource.h"

#include <vector>

#include "platform/Registry.h"
#include "services/hosting/HostFileRules.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/NamedKeys.h"
#include "services/scm/ScmQueries.h"

namespace
{
const char kEventMessageFile[] = "EventMessageFile";
const char kTypesSupported[] = "TypesSupported";
} // namespace

std::string EventSourceKeyPath(const std::string& serviceName)
{
    return std::string(kServicesKeyPath) + "\\EventLog\\Application\\" + serviceName;
}

LONG RegisterHostEventSource(const std::string& serviceName, const std::string& hostPath, base::TextEncoding encoding)
{
    const std::string path = EventSourceKeyPath(serviceName);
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

void RemoveHostEventSource(const std::string& serviceName, base::TextEncoding encoding)
{
    const std::string path = EventSourceKeyPath(serviceName);
    std::vector<BYTE> data;
    {
        platform::RegKey key;
        if (hosted::OpenKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE, &key, encoding) != ERROR_SUCCESS)
            return;
        DWORD type = 0;
        if (!hosted::ReadRaw(key.get(), kEventMessageFile, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ))
            return;
    }
    data.push_back(0);
    if (IsHostMessageFile(reinterpret_cast<const char*>(data.data())))
        hosted::DeleteTree(HKEY_LOCAL_MACHINE, path, encoding);
}
