#pragma once
// The service manager's queries, each with its grow-and-retry loop written
// once, and the registry key where it keeps its services. Every call goes
// through the platform layer. Each open takes the access its caller names:
// there is no default mask.
#include <windows.h>

#include <string>
#include <vector>

#include "base/TextEncoding.h"
#include "platform/Scm.h"

namespace scm
{
// The SCM's Services key, relative to HKEY_LOCAL_MACHINE.
extern const char kServicesKeyPath[];
// The key of one service under it ("...\Services\<name>"), relative to HKEY_LOCAL_MACHINE.
std::string ServiceKeyPath(const std::string& name);
// Its Parameters subkey ("...\Services\<name>\Parameters"), relative to
// HKEY_LOCAL_MACHINE: where a shared svchost's ServiceDll and a service
// wrapper's settings are kept.
std::string ParametersKeyPath(const std::string& name);

// The values of the Parameters key that name the program a service wrapper
// runs, under the names NSSM gave them: Korvald's host reads them (its table of
// hosted values keeps them), and the audit checks who may change what they name.
extern const char kApplication[];
extern const char kAppDirectory[];
extern const char kAppParameters[];

// OpenSCManagerA on this machine's active database with `access`. An empty
// owner when it fails, with the reason in GetLastError.
platform::ScHandle OpenServiceManager(DWORD access);
// OpenServiceA with `access` (OpenServiceW for a UTF-8 name); as
// OpenServiceManager on failure.
platform::ScHandle OpenNamedService(SC_HANDLE scManager, const std::string& name, DWORD access,
                                    base::TextEncoding encoding = base::TextEncoding::Ansi);

// What a new service is made with; texts null or empty as CreateServiceA takes them.
struct ServiceCreation {
    std::string name;
    std::string displayName;
    DWORD access = 0;
    DWORD serviceType = SERVICE_WIN32_OWN_PROCESS;
    DWORD startType = SERVICE_DEMAND_START;
    DWORD errorControl = SERVICE_ERROR_IGNORE;
    std::string path;
    const char* dependencies = nullptr; // double-NUL list, or null
    const char* account = nullptr;      // null: LocalSystem
    const wchar_t* password = nullptr;  // UTF-16 whatever the encoding
};
// CreateServiceA with no load-order group (CreateServiceW for UTF-8 texts);
// as OpenServiceManager on failure.
platform::ScHandle CreateNamedService(SC_HANDLE scManager, const ServiceCreation& creation,
                                      base::TextEncoding encoding = base::TextEncoding::Ansi);

// A record the SCM wrote into a buffer this object owns; the strings it points
// to lie in the same buffer. Empty until a query fills it; a later query into
// the same record reuses the buffer.
class ScmRecord
{
  public:
    template <class Record> const Record& As() const { return *reinterpret_cast<const Record*>(m_bytes.data()); }
    // The end of the buffer, for reading a list the record points into.
    const char* End() const { return reinterpret_cast<const char*>(m_bytes.data() + m_bytes.size()); }

  private:
    friend DWORD QueryConfig(SC_HANDLE service, ScmRecord* record);
    friend DWORD QueryConfigW(SC_HANDLE service, ScmRecord* record);
    friend DWORD QueryConfig2(SC_HANDLE service, DWORD level, ScmRecord* record);
    // QueryServiceConfig2W, the same way: its records hold UTF-16.
    DWORD QueryConfig2W(SC_HANDLE service, DWORD level, ScmRecord* record);
    friend DWORD QueryConfig2W(SC_HANDLE service, DWORD level, ScmRecord* record);
    std::vector<BYTE> m_bytes;
};

// QueryServiceConfigA into the record (As<QUERY_SERVICE_CONFIGA>()), grown
// once to the size the SCM asks for. ERROR_SUCCESS or the code of the call that
// failed; the record is then not to be read.
DWORD QueryConfig(SC_HANDLE service, ScmRecord* record);
// QueryServiceConfigW into the record (As<QUERY_SERVICE_CONFIGW>()), the same
// way: for text outside the ANSI code page.
DWORD QueryConfigW(SC_HANDLE service, ScmRecord* record);
// QueryServiceConfig2A of one item (`level`) into the record, the same way.
DWORD QueryConfig2(SC_HANDLE service, DWORD level, ScmRecord* record);

// QueryServiceStatusEx (SC_STATUS_PROCESS_INFO) into `status`: the state, the
// controls the service accepts, its exit codes and its process. ERROR_SUCCESS
// or the code of the failed call; `status` is then not to be read.
DWORD QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS* status);
// The same query, kept in the shorter record the windows hold.
DWORD QueryStatus(SC_HANDLE service, SERVICE_STATUS* status);

// QueryServiceObjectSecurity of the parts `info` names into `descriptor`
// (self-relative), grown the same way; the handle needs READ_CONTROL.
DWORD QueryObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info, std::vector<BYTE>* descriptor);

struct ServiceEntry {
    std::string name;
    SERVICE_STATUS_PROCESS status{};
};

// Every service of `serviceType` (SERVICE_WIN32, SERVICE_DRIVER or both) in
// any state, as the SCM lists them, named in `encoding`. ERROR_SUCCESS or the code of the failed
// call (ERROR_INVALID_DATA for an answer that never fits); `services` is then
// empty.
DWORD EnumerateServices(SC_HANDLE scManager, DWORD serviceType, std::vector<ServiceEntry>* services,
                        base::TextEncoding encoding = base::TextEncoding::Ansi);

} // namespace scm
