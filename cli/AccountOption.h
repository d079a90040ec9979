#pragma once
// The account a service is given on the command line, the same way by every
// verb that takes one (install --account, set NAME account).
#include <string>

#include "services/scm/Secret.h"

// The name the SCM takes: a built-in account by its own name, a bare name as
// a local account (".\name"), a domain or UPN name as typed.
std::string AccountForScm(const std::string& typed);

// After the SCM took the account: grants a named account the Log On As A
// Service right and says so. Returns 0, or the error after printing it.
int GrantLogonRightTo(const std::string& account);

// The password line of standard input (--password-stdin), UTF-8 with or
// without a byte-order mark, into `secret` as the SCM takes it. Returns 0, or
// the error after printing it: ERROR_HANDLE_EOF (no line),
// ERROR_INSUFFICIENT_BUFFER (too long), ERROR_NO_UNICODE_TRANSLATION (not
// UTF-8) or the read's own.
int ReadPasswordFromInput(scm::Secret* secret);
