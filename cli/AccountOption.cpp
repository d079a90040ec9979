#include "cli/AccountOption.h"

#include "cli/Output.h"
#include "services/scm/AccountRights.h"
#include "services/commands/ConfigMessages.h"
#include "services/scm/ConfigRules.h"

std::string AccountForScm(const std::string& typed)
{
    return AccountNameForScm(AccountKindOf(typed), typed);
}

int GrantLogonRightTo(const std::string& account)
{
    // The built-in accounts hold the right already.
    if (AccountKindOf(account) != AccountKind::Named)
        return 0;
    const DWORD granted = GrantServiceLogonRight(account);
    if (granted != ERROR_SUCCESS)
        return Fail(granted, LogonRightFailedText(account.c_str(), granted).str());
    PrintLine(LogonRightGrantedText(account.c_str()).str());
    return 0;
}
