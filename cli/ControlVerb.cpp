// korvaldc start, stop, pause and continue: the control window's commands,
// without its questions, and optionally waiting for the state they aim at.
#include "cli/Output.h"
#include "cli/ServiceSession.h"
#include "cli/Verbs.h"
#include "services/ControlMessages.h"

namespace
{
const DWORD kPollMs = 200;

struct VerbRule {
    DWORD access;
    DWORD control; // 0 for start
    DWORD target;  // the state --wait waits for
};

VerbRule RuleFor(ControlVerb verb)
{
    switch (verb) {
    case ControlVerb::Start: return {SERVICE_START | SERVICE_QUERY_STATUS, 0, SERVICE_RUNNING};
    case ControlVerb::Stop: return {SERVICE_STOP | SERVICE_QUERY_STATUS, SERVICE_CONTROL_STOP, SERVICE_STOPPED};
    case ControlVerb::Pause:
        return {SERVICE_PAUSE_CONTINUE | SERVICE_QUERY_STATUS, SERVICE_CONTROL_PAUSE, SERVICE_PAUSED};
    case ControlVerb::Continue:
        return {SERVICE_PAUSE_CONTINUE | SERVICE_QUERY_STATUS, SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING};
    }
    return {};
}

std::string ErrorTextFor(ControlVerb verb, DWORD error)
{
    return (verb == ControlVerb::Start ? StartServiceErrorText(error) : ControlServiceErrorText(error)).str();
}

// Polls until the service is in `target`. A start that ends in "stopped" with
// an exit code has failed: that code is the answer, not a time-out.
int WaitForState(const ControlRequest& request, SC_HANDLE service, DWORD target)
{
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(request.waitSeconds) * 1000;
    for (;;) {
        SERVICE_STATUS status = {};
        if (!platform::QueryServiceStatus(service, &status))
            return Fail(::GetLastError(), kStatusQueryErrorText);
        if (status.dwCurrentState == target)
            return 0;
        if (target == SERVICE_RUNNING && status.dwCurrentState == SERVICE_STOPPED && status.dwWin32ExitCode != NO_ERROR)
            return Fail(status.dwWin32ExitCode, ErrorTextFor(request.verb, status.dwWin32ExitCode));
        if (::GetTickCount64() >= deadline)
            return Fail(ERROR_SERVICE_REQUEST_TIMEOUT, ErrorTextFor(request.verb, ERROR_SERVICE_REQUEST_TIMEOUT));
        ::Sleep(kPollMs);
    }
}
} // namespace

int RunControl(const ControlRequest& request)
{
    const VerbRule rule = RuleFor(request.verb);
    ServiceSession session;
    const DWORD opened = OpenServiceSession(
        request.name, SC_MANAGER_CONNECT, rule.access, [](DWORD error) { return OpenServiceErrorText(error).str(); },
        session);
    if (opened != ERROR_SUCCESS)
        return static_cast<int>(opened);

    if (request.verb == ControlVerb::Start) {
        // As the control window: exactly one argument, the empty text when none is given.
        const char* arguments[] = {request.parameter.c_str()};
        if (!platform::StartServiceA(session.service.get(), 1, arguments)) {
            const DWORD error = ::GetLastError();
            return Fail(error, StartServiceErrorText(error).str());
        }
    } else {
        SERVICE_STATUS status = {};
        if (!platform::ControlService(session.service.get(), rule.control, &status)) {
            const DWORD error = ::GetLastError();
            return Fail(error, ControlServiceErrorText(error).str());
        }
    }
    return request.wait ? WaitForState(request, session.service.get(), rule.target) : 0;
}
