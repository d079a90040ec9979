// korvaldc status: one service's state, as the control window shows it, or
// the SCM's status record as JSON.
#include <nlohmann/json.hpp>

#include "cli/OptionWords.h"
#include "cli/Output.h"
#include "cli/ServiceSession.h"
#include "cli/Verbs.h"
#include "services/commands/ControlMessages.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceState.h"

namespace
{
std::string JoinWords(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text.empty() ? "none" : text;
}
} // namespace

int RunStatus(const std::string& name, bool json)
{
    ServiceSession session;
    const DWORD opened = OpenServiceSession(
        name, SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS,
        [](DWORD error) { return commands::OpenServiceErrorText(error).str(); }, session);
    if (opened != ERROR_SUCCESS)
        return static_cast<int>(opened);

    SERVICE_STATUS_PROCESS status = {};
    const DWORD queried = scm::QueryStatus(session.service.get(), &status);
    if (queried != ERROR_SUCCESS)
        return Fail(queried, commands::kStatusQueryErrorText);

    if (json) {
        nlohmann::ordered_json document;
        document["name"] = AnsiToUtf8(name);
        const std::string state = StateWord(status.dwCurrentState);
        document["state"] = state.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(state);
        document["pid"] = status.dwProcessId;
        document["accepts"] = AcceptsWords(status.dwControlsAccepted);
        document["win32_exit_code"] = status.dwWin32ExitCode;
        document["service_exit_code"] = status.dwServiceSpecificExitCode;
        PrintLine(document.dump());
        return 0;
    }

    SERVICE_STATUS record = {};
    record.dwCurrentState = status.dwCurrentState;
    const bool canStop = (status.dwControlsAccepted & SERVICE_ACCEPT_STOP) != 0;
    const bool canPause = (status.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE) != 0;
    PrintLine(AnsiToUtf8(scm::DescribeServiceState(name.c_str(), record, canStop, canPause).strStatusLine.str()));
    PrintLine("Process id: " + std::to_string(status.dwProcessId));
    PrintLine("Accepts: " + JoinWords(AcceptsWords(status.dwControlsAccepted)));
    PrintLine("Exit code: " + std::to_string(status.dwWin32ExitCode) +
              " (service-specific: " + std::to_string(status.dwServiceSpecificExitCode) + ")");
    return 0;
}
