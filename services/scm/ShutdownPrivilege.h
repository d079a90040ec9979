#pragma once
// The shutdown privilege, enabled in this process's token for as long as the
// object lives and put back as it was afterwards. The SCM takes a
// restart-the-computer recovery action only from a caller that holds it enabled.
#include <windows.h>

#include "platform/Lsa.h"

namespace scm
{
class ShutdownPrivilege
{
  public:
    ShutdownPrivilege();
    ~ShutdownPrivilege();
    ShutdownPrivilege(const ShutdownPrivilege&) = delete;
    ShutdownPrivilege& operator=(const ShutdownPrivilege&) = delete;

    // ERROR_SUCCESS, or the code of the step that failed (the token may lack
    // the privilege: ERROR_NOT_ALL_ASSIGNED).
    DWORD Error() const { return m_error; }

  private:
    platform::TokenHandle m_token;
    TOKEN_PRIVILEGES m_previous{};
    bool m_changed = false;
    DWORD m_error = ERROR_SUCCESS;
};

} // namespace scm
