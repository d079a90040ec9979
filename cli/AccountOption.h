#pragma once
// The account a service is given on the command line, the same way by every
// verb that takes one (install --account, set NAME account).
#include <string>

// The name the SCM takes: a built-in account by its own name, a bare name as
// a local account (".\name"), a domain or UPN name as typed.
std::string AccountForScm(const std::string& typed);

// After the SCM took the account: grants a named account the Log On As A
// Service right and says so. Returns 0, or the error after printing it.
int GrantLogonRightTo(const std::string& account);
