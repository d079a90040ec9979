#pragma once
// The "Log on as a service" right for the account a service runs as.
#include <windows.h>

#include <string>

#include "base/TextEncoding.h"

namespace scm
{
// Grants the account (as the SCM holds it; ".\name" is a local account)
// SeServiceLogonRight through the local security authority. Returns
// ERROR_SUCCESS or the code of the step that failed. A UTF-8 account is
// looked up through the wide call.
DWORD GrantServiceLogonRight(const std::string& account, base::TextEncoding encoding = base::TextEncoding::Ansi);
// The grant's steps but the grant itself: the account looked up and the
// authority opened with the same rights, so that a dry run fails where the
// grant would. ERROR_SUCCESS or the code of the step that failed.
DWORD CheckServiceLogonRightGrant(const std::string& account, base::TextEncoding encoding = base::TextEncoding::Ansi);

} // namespace scm
