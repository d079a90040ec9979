#include "services/scm/ScmQueries.h"

#include <algorithm>
#include <cstring>

#include "base/Utf8.h"

namespace scm
{
const char kServicesKeyPath[] = "System\\CurrentControlSet\\Services";

namespace
{
// QueryServiceConfigA's record never needs more; a bigger answer is grown to once.
const DWORD kConfigBufferSize = 8 * 1024;
const DWORD kConfig2BufferSize = 1024;
const DWORD kSecurityBufferSize = 256;
// The first round of names fits a machine of a few hundred services.
const DWORD kEnumBufferSize = 64 * 1024;
// The SCM never needs more for one round of names; a larger answer is broken.
const size_t kMaxEnumBufferSize = 16 * 1024 * 1024;

// Runs the query into `buffer` (first sized `initial` when empty), and once
// more into a buffer of the size the SCM asks for. ERROR_SUCCESS or the code.
template <class Query> DWORD QueryGrowing(std::vector<BYTE>& buffer, DWORD initial, Query query)
{
    if (buffer.empty())
        buffer.resize(initial);
    DWORD needed = 0;
    if (query(buffer.data(), static_cast<DWORD>(buffer.size()), &needed))
        return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size())
        return error;
    buffer.assign(needed, 0);
    if (query(buffer.data(), needed, &needed))
        return ERROR_SUCCESS;
    return ::GetLastError();
}
} // namespace

std::string ServiceKeyPath(const std::string& name)
{
    return std::string(kServicesKeyPath) + "\\" + name;
}

std::string ParametersKeyPath(const std::string& name)
{
    return ServiceKeyPath(name) + "\\Parameters";
}

const char kApplication[] = "Application";
const char kAppDirectory[] = "AppDirectory";
const char kAppParameters[] = "AppParameters";

platform::ScHandle OpenServiceManager(DWORD access)
{
    return platform::ScHandle(platform::OpenSCManagerA(nullptr, nullptr, access));
}

platform::ScHandle OpenNamedService(SC_HANDLE scManager, const std::string& name, DWORD access,
                                    base::TextEncoding encoding)
{
    if (encoding == base::TextEncoding::Utf8)
        return platform::ScHandle(platform::OpenServiceW(scManager, base::Utf8ToWide(name).c_str(), access));
    return platform::ScHandle(platform::OpenServiceA(scManager, name.c_str(), access));
}

platform::ScHandle CreateNamedService(SC_HANDLE scManager, const ServiceCreation& c, base::TextEncoding encoding)
{
    if (encoding == base::TextEncoding::Ansi)
        return platform::ScHandle(platform::CreateServiceA(scManager, c.name.c_str(), c.displayName.c_str(), c.access,
                                                           c.serviceType, c.startType, c.errorControl, c.path.c_str(),
                                                           "", nullptr, c.dependencies, c.account, c.password));
    std::wstring dependencies;
    if (c.dependencies) {
        const char* end = c.dependencies;
        while (*end)
            end += strlen(end) + 1;
        dependencies = base::Utf8ToWide(std::string(c.dependencies, static_cast<size_t>(end - c.dependencies) + 1));
    }
    const std::wstring account = c.account ? base::Utf8ToWide(c.account) : std::wstring();
    return platform::ScHandle(platform::CreateServiceW(
        scManager, base::Utf8ToWide(c.name).c_str(), base::Utf8ToWide(c.displayName).c_str(), c.access, c.serviceType,
        c.startType, c.errorControl, base::Utf8ToWide(c.path).c_str(), L"", nullptr,
        c.dependencies ? dependencies.c_str() : nullptr, c.account ? account.c_str() : nullptr, c.password));
}

DWORD QueryConfig(SC_HANDLE service, ScmRecord* record)
{
    return QueryGrowing(record->m_bytes, kConfigBufferSize, [&](BYTE* data, DWORD size, DWORD* needed) {
        return platform::QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(data), size, needed) !=
               FALSE;
    });
}

DWORD QueryConfigW(SC_HANDLE service, ScmRecord* record)
{
    return QueryGrowing(record->m_bytes, kConfigBufferSize, [&](BYTE* data, DWORD size, DWORD* needed) {
        return platform::QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(data), size, needed) !=
               FALSE;
    });
}

DWORD QueryConfig2(SC_HANDLE service, DWORD level, ScmRecord* record)
{
    return QueryGrowing(record->m_bytes, kConfig2BufferSize, [&](BYTE* data, DWORD size, DWORD* needed) {
        return platform::QueryServiceConfig2A(service, level, data, size, needed) != FALSE;
    });
}

DWORD QueryConfig2W(SC_HANDLE service, DWORD level, ScmRecord* record)
{
    return QueryGrowing(record->m_bytes, kConfig2BufferSize, [&](BYTE* data, DWORD size, DWORD* needed) {
        return platform::QueryServiceConfig2W(service, level, data, size, needed) != FALSE;
    });
}

DWORD QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS* status)
{
    DWORD needed = 0;
    if (!platform::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(status),
                                        sizeof(*status), &needed))
        return ::GetLastError();
    return ERROR_SUCCESS;
}

DWORD QueryStatus(SC_HANDLE service, SERVICE_STATUS* status)
{
    SERVICE_STATUS_PROCESS full = {};
    const DWORD error = QueryStatus(service, &full);
    if (error != ERROR_SUCCESS)
        return error;
    // SERVICE_STATUS_PROCESS begins with the same seven fields.
    std::memcpy(status, &full, sizeof(*status));
    return ERROR_SUCCESS;
}

DWORD QueryObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info, std::vector<BYTE>* descriptor)
{
    return QueryGrowing(*descriptor, kSecurityBufferSize, [&](BYTE* data, DWORD size, DWORD* needed) {
        return platform::QueryServiceObjectSecurity(service, info, data, size, needed) != FALSE;
    });
}

namespace
{
// One round of the list into `buffer`; its entries go to `services`.
BOOL EnumerateInto(SC_HANDLE scManager, DWORD serviceType, std::vector<BYTE>& buffer, DWORD* needed, DWORD* returned,
                   DWORD* resume, base::TextEncoding encoding, std::vector<ServiceEntry>* services)
{
    const DWORD size = static_cast<DWORD>(buffer.size());
    if (encoding == base::TextEncoding::Utf8) {
        if (!platform::EnumServicesStatusExW(scManager, SC_ENUM_PROCESS_INFO, serviceType, SERVICE_STATE_ALL,
                                             buffer.data(), size, needed, returned, resume, nullptr))
            return FALSE;
        const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
        for (DWORD i = 0; i < *returned; ++i) {
            if (entries[i].lpServiceName)
                services->push_back({base::WideToUtf8(entries[i].lpServiceName), entries[i].ServiceStatusProcess});
        }
        return TRUE;
    }
    if (!platform::EnumServicesStatusExA(scManager, SC_ENUM_PROCESS_INFO, serviceType, SERVICE_STATE_ALL, buffer.data(),
                                         size, needed, returned, resume, nullptr))
        return FALSE;
    const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSA*>(buffer.data());
    for (DWORD i = 0; i < *returned; ++i) {
        if (entries[i].lpServiceName)
            services->push_back({entries[i].lpServiceName, entries[i].ServiceStatusProcess});
    }
    return TRUE;
}
} // namespace

DWORD EnumerateServices(SC_HANDLE scManager, DWORD serviceType, std::vector<ServiceEntry>* services,
                        base::TextEncoding encoding)
{
    services->clear();
    std::vector<BYTE> buffer(kEnumBufferSize);
    bool grownWithoutSize = false;
    for (;;) {
        // Each round asks for the whole list, from its start.
        DWORD needed = 0, returned = 0, resume = 0;
        const BOOL done =
            EnumerateInto(scManager, serviceType, buffer, &needed, &returned, &resume, encoding, services);
        const DWORD error = done ? ERROR_SUCCESS : ::GetLastError();
        if (done)
            return ERROR_SUCCESS;
        if (error != ERROR_MORE_DATA && error != ERROR_INSUFFICIENT_BUFFER)
            return error;
        // A short answer is never read, nor continued from its resume point:
        // Wine's ANSI call counts entries it has not filled in, and answers
        // ERROR_INSUFFICIENT_BUFFER when the wide list fitted and the ANSI one
        // did not, naming no larger size. So the whole list is asked for again
        // in a buffer of the size asked for, at least twice as large. An answer
        // that names no larger size is grown for once: one that keeps asking
        // so would grow the buffer round after round.
        if (needed <= buffer.size()) {
            if (grownWithoutSize)
                return ERROR_INVALID_DATA;
            grownWithoutSize = true;
        }
        const size_t wanted = std::max<size_t>(needed, buffer.size() * 2);
        if (wanted > kMaxEnumBufferSize)
            return ERROR_INVALID_DATA;
        buffer.resize(wanted);
    }
}

} // namespace scm
