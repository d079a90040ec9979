#include "cli/AccountOption.h"

#include "cli/Arguments.h"
#include "cli/Output.h"
#include "services/scm/AccountRights.h"
#include "services/commands/ConfigMessages.h"
#include "services/scm/ConfigRules.h"

std::string AccountForScm(const std::string& typed)
{
    return scm::AccountNameForScm(scm::AccountKindOf(typed), typed);
}

int GrantLogonRightTo(const std::string& account)
{
    // The accounts the system logs on itself hold the right already.
    if (!scm::AccountTakesPassword(account))
        return 0;
    const DWORD granted = scm::GrantServiceLogonRight(account);
    if (granted != ERROR_SUCCESS)
        return Fail(granted, AnsiToUtf8(commands::LogonRightFailedText(account.c_str(), granted).str()));
    PrintLine(AnsiToUtf8(commands::LogonRightGrantedText(account.c_str()).str()));
    return 0;
}

int ReadPasswordFromInput(scm::Secret* secret)
{
    cli::PasswordLine line;
    DWORD error = 0;
    if (!cli::ReadPasswordLine(line, error))
        return Fail(error, error == ERROR_INSUFFICIENT_BUFFER ? "The password on standard input is too long."
                                                              : "No password on standard input.");
    // Refused rather than guessed at: a password decoded wrongly locks the
    // service out at its next start.
    if (scm::Secret::Take(line.data(), secret) != ERROR_SUCCESS)
        return Fail(ERROR_NO_UNICODE_TRANSLATION, "The password on standard input is not UTF-8.");
    return 0;
}
