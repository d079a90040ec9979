#include "services/scm/ShutdownPrivilege.h"

namespace scm
{
ShutdownPrivilege::ShutdownPrivilege()
{
    HANDLE token = nullptr;
    if (!platform::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        m_error = ::GetLastError();
        return;
    }
    m_token.reset(token);
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!platform::LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &wanted.Privileges[0].Luid)) {
        m_error = ::GetLastError();
        return;
    }
    DWORD previousSize = 0;
    if (!platform::AdjustTokenPrivileges(m_token.get(), FALSE, &wanted, sizeof(m_previous), &m_previous,
                                         &previousSize)) {
        m_error = ::GetLastError();
        return;
    }
    // Success with ERROR_NOT_ALL_ASSIGNED: the token does not hold the privilege.
    m_error = ::GetLastError();
    m_changed = m_error == ERROR_SUCCESS && m_previous.PrivilegeCount > 0;
}

ShutdownPrivilege::~ShutdownPrivilege()
{
    if (m_changed)
        platform::AdjustTokenPrivileges(m_token.get(), FALSE, &m_previous, 0, nullptr, nullptr);
}

} // namespace scm
