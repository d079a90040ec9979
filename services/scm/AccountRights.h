#pragma once
// The "Log on as a service" right for the account a service runs as.
#include <windows.h>

#include <string>

#include "base/TextEncoding.h"

// Grants the account (as the SCM holds it; ".\name" is a local account)
// SeServiceLogonRight through the local security authority. Returns
// ERROR_SUCCESS or the code of the step that failed. A UTF-8 account is
// looked up through the wide call.
DWORD GrantServiceLogonRight(const std::string& account, base::TextEncoding encoding = base::TextEncoding::Ansi);
