#include "host/HostService.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/GuardCallback.h"
#include "base/Utf8.h"
#include "host/HostEvents.h"
#include "host/HostRules.h"
#include "host/HostedProgram.h"
#include "platform/Scm.h"
#include "services/hosting/HostedSettings.h"

namespace host
{
namespace
{
const DWORD kPendingHint = 5000;
// Preshutdown: at a system shutdown the program gets the whole stop ladder,
// not the short time the shutdown control leaves.
const DWORD kAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN;

class Host
{
  public:
    void Main(DWORD argc, LPWSTR* argv);
    DWORD Control(DWORD control);
    // After an exception stopped at the service main: the program's tree is
    // ended and the service manager told that the service stopped.
    void Abandon() noexcept;

  private:
    void Report(DWORD state, DWORD win32Exit = NO_ERROR, DWORD specificExit = 0);
    // One more check point of a pending state, with the time the next step may take.
    void Pending(DWORD state, DWORD hint);
    // Starts the program; on failure the error (its text already an event).
    DWORD StartProgram();
    // Waits for the program's end or a stop; true when a stop came.
    bool WaitProgramOrStop();
    void StopProgram();
    // Ends the run that is over; one whose leftovers may still write to its
    // output is let go on a thread of its own, which waits for them.
    void RetireProgram();
    // Gives the service's preshutdown time the whole ladder when it has less.
    void CoverLadderAtShutdown();
    // Ends the service: the program is gone by now.
    void Finish(DWORD win32Exit, DWORD specificExit);

    std::mutex m_lock;
    SERVICE_STATUS_HANDLE m_statusHandle = nullptr;
    SERVICE_STATUS m_status = {};
    KernelHandle m_stopEvent;
    // The service's name and every text the host holds are UTF-8, and reach
    // the system through the wide calls: a name, a path or a value the ANSI
    // code page lacks is used as it was set.
    std::string m_name;
    std::vector<std::string> m_startArguments;
    hosted::Settings m_settings;
    ProcessPlan m_plan;
    std::vector<StopStep> m_ladder;
    DWORD m_stopHint = kPendingHint;
    HostEvents m_events;
    std::unique_ptr<HostedProgram> m_program = std::make_unique<HostedProgram>();
    ULONGLONG m_startedAt = 0;
};

Host g_host;

DWORD WINAPI HandlerEntry(DWORD control, DWORD, LPVOID, LPVOID)
{
    DWORD answer = ERROR_EXCEPTION_IN_SERVICE;
    base::GuardCallback([&] { answer = g_host.Control(control); });
    return answer;
}

void WINAPI ServiceMainEntry(DWORD argc, LPWSTR* argv)
{
    if (!base::GuardCallback([&] { g_host.Main(argc, argv); }))
        g_host.Abandon();
}

void Host::Abandon() noexcept
{
    base::GuardCallback([&] {
        if (m_program)
            m_program->EndTree();
        m_events.Error("stopped: an unexpected error ended the service");
    });
    base::GuardCallback([&] {
        if (m_statusHandle)
            Report(SERVICE_STOPPED, ERROR_EXCEPTION_IN_SERVICE, 0);
    });
}

void Host::Report(DWORD state, DWORD win32Exit, DWORD specificExit)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    m_status.dwCurrentState = state;
    m_status.dwControlsAccepted = (state == SERVICE_RUNNING) ? kAccepted : 0;
    m_status.dwWin32ExitCode = win32Exit;
    m_status.dwServiceSpecificExitCode = specificExit;
    m_status.dwCheckPoint = 0;
    m_status.dwWaitHint = 0;
    platform::SetServiceStatus(m_statusHandle, &m_status);
}

void Host::Pending(DWORD state, DWORD hint)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    if (m_status.dwCurrentState != state)
        m_status.dwCheckPoint = 0;
    m_status.dwCurrentState = state;
    m_status.dwControlsAccepted = 0;
    m_status.dwWin32ExitCode = NO_ERROR;
    m_status.dwServiceSpecificExitCode = 0;
    ++m_status.dwCheckPoint;
    m_status.dwWaitHint = hint;
    platform::SetServiceStatus(m_statusHandle, &m_status);
}

DWORD Host::Control(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN:
        Pending(SERVICE_STOP_PENDING, m_stopHint);
        ::SetEvent(m_stopEvent.get());
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE: {
        std::lock_guard<std::mutex> hold(m_lock);
        platform::SetServiceStatus(m_statusHandle, &m_status);
        return NO_ERROR;
    }
    default: return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

DWORD Host::StartProgram()
{
    std::string what;
    m_program = std::make_unique<HostedProgram>();
    m_program->ReportOutputTo([this](WORD type, const std::string& text) { m_events.Write(type, text); });
    const DWORD error = m_program->Start(m_settings, m_plan, m_startArguments, &what);
    if (error) {
        m_events.Error("cannot start: " + what + " (error " + std::to_string(error) + ")");
        return error;
    }
    m_startedAt = ::GetTickCount64();
    m_events.Info("started " + m_settings.application + " as process " + std::to_string(m_program->ProcessId()));
    return 0;
}

bool Host::WaitProgramOrStop()
{
    const HANDLE waits[] = {m_stopEvent.get(), m_program->Process()};
    return ::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void Host::StopProgram()
{
    m_program->Stop(m_ladder, [&](const std::string& step, DWORD wait) {
        m_events.Info(step);
        Pending(SERVICE_STOP_PENDING, AddSaturated(wait, kPendingHint));
    });
    if (!m_program->LeftRunning())
        m_events.Info("process " + std::to_string(m_program->ProcessId()) + " ended with code " +
                      std::to_string(m_program->ExitCode()));
    RetireProgram();
}

void Host::RetireProgram()
{
    m_program->EndTree();
    if (!m_program->MayOutliveItsEnd()) {
        m_program.reset();
        return;
    }
    std::thread([program = std::shared_ptr<HostedProgram>(std::move(m_program))]() mutable noexcept {
        base::GuardCallback([&] { program.reset(); });
    }).detach();
}

void Host::CoverLadderAtShutdown()
{
    const DWORD needed = LadderTime(m_ladder);
    const platform::ScHandle manager(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    const platform::ScHandle service(manager ? platform::OpenServiceW(manager.get(), base::Utf8ToWide(m_name).c_str(),
                                                                      SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG)
                                             : nullptr);
    if (!service) {
        m_events.Warning("the preshutdown time cannot be set (error " + std::to_string(::GetLastError()) + ")");
        return;
    }
    SERVICE_PRESHUTDOWN_INFO info = {};
    DWORD size = 0;
    if (platform::QueryServiceConfig2A(service.get(), SERVICE_CONFIG_PRESHUTDOWN_INFO, reinterpret_cast<BYTE*>(&info),
                                       sizeof info, &size) &&
        info.dwPreshutdownTimeout >= needed)
        return;
    info.dwPreshutdownTimeout = needed;
    if (!platform::ChangeServiceConfig2A(service.get(), SERVICE_CONFIG_PRESHUTDOWN_INFO, &info))
        m_events.Warning("the preshutdown time cannot be set (error " + std::to_string(::GetLastError()) + ")");
}

void Host::Finish(DWORD win32Exit, DWORD specificExit)
{
    m_events.Info(win32Exit == NO_ERROR ? std::string("service stopped")
                                        : "service stopped with error " + std::to_string(win32Exit) +
                                              (specificExit ? " (code " + std::to_string(specificExit) + ")" : ""));
    Report(SERVICE_STOPPED, win32Exit, specificExit);
}

void Host::Main(DWORD argc, LPWSTR* argv)
{
    m_name = argc > 0 && argv[0] ? base::WideToUtf8(argv[0]) : "";
    for (DWORD i = 1; i < argc; ++i) {
        if (argv[i] && *argv[i])
            m_startArguments.push_back(base::WideToUtf8(argv[i]));
    }
    m_stopEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_statusHandle = platform::RegisterServiceCtrlHandlerExW(base::Utf8ToWide(m_name).c_str(), HandlerEntry, nullptr);
    if (!m_statusHandle)
        return;
    Pending(SERVICE_START_PENDING, kPendingHint);

    m_events.Open(m_name);
    const LONG opened = hosted::ReadSettings(m_name, &m_settings, base::TextEncoding::Utf8);
    m_events.SetFile(m_settings.eventsPath);
    if (opened != ERROR_SUCCESS) {
        m_events.Error("cannot start: the settings under HKLM\\" + hosted::ParametersKeyPath(m_name) +
                       " cannot be read (error " + std::to_string(opened) + ")");
        Report(SERVICE_STOPPED, static_cast<DWORD>(opened), 0);
        return;
    }
    DWORD_PTR own = 0, machine = 0;
    ::GetProcessAffinityMask(::GetCurrentProcess(), &own, &machine);
    m_plan = PlanProcess(m_settings.priority, m_settings.affinity, m_settings.noConsole, machine);
    m_ladder = StopLadder(m_settings.stopSkip, m_settings.stopConsole, m_settings.stopWindow, m_settings.stopThreads);
    for (const StopStep& step : m_ladder)
        m_stopHint = step.wait > m_stopHint ? step.wait : m_stopHint;
    m_stopHint = AddSaturated(m_stopHint, kPendingHint);
    std::vector<std::string> problems = m_settings.problems;
    problems.insert(problems.end(), m_plan.problems.begin(), m_plan.problems.end());
    for (const std::string& problem : StopWaitProblems({{hosted::kAppStopMethodConsole, m_settings.stopConsole},
                                                        {hosted::kAppStopMethodWindow, m_settings.stopWindow},
                                                        {hosted::kAppStopMethodThreads, m_settings.stopThreads}}))
        problems.push_back(problem);
    for (const std::string& problem : problems)
        m_events.Warning("setting: " + problem);
    if (const DWORD error = StartProgram()) {
        // The reason is the one event line of a failed start.
        Report(SERVICE_STOPPED, error, 0);
        return;
    }
    CoverLadderAtShutdown();
    Report(SERVICE_RUNNING);

    DWORD throttled = 0;
    for (;;) {
        if (WaitProgramOrStop()) {
            StopProgram();
            Finish(NO_ERROR, 0);
            return;
        }
        const DWORD code = m_program->ExitCode();
        const DWORD ran = static_cast<DWORD>(::GetTickCount64() - m_startedAt);
        m_events.Info("process " + std::to_string(m_program->ProcessId()) + " exited with code " +
                      std::to_string(code) + " after " + std::to_string(ran) + " ms");
        RetireProgram();

        const hosted::ExitAction action = hosted::ExitActionFor(m_settings, code);
        if (action == hosted::ExitAction::Suicide) {
            // Ended without a word to the service manager, which counts a
            // failure and takes its recovery actions.
            m_events.Warning("exit action Suicide: the host ends without stopping the service");
            ::ExitProcess(code ? code : ERROR_PROCESS_ABORTED);
        }
        if (action == hosted::ExitAction::Exit) {
            Finish(code ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR, code);
            return;
        }
        if (action == hosted::ExitAction::Ignore) {
            m_events.Info("exit action Ignore: the service runs on without the program");
            ::WaitForSingleObject(m_stopEvent.get(), INFINITE);
            Finish(NO_ERROR, 0);
            return;
        }
        // Restart; a program that fails to start again is retried the same way.
        for (DWORD runTime = ran;;) {
            const DWORD delay = NextRestartDelay(m_settings.restartDelay, m_settings.throttle, runTime, &throttled);
            m_events.Info("restarting in " + std::to_string(delay) + " ms" + (throttled ? " (throttled)" : ""));
            if (::WaitForSingleObject(m_stopEvent.get(), delay) == WAIT_OBJECT_0) {
                Finish(NO_ERROR, 0);
                return;
            }
            if (StartProgram() == 0)
                break;
            runTime = 0;
        }
    }
}
} // namespace
} // namespace host

int RunHostService()
{
    // user32 loads at the first stop step that needs it (korvaldc delay-loads
    // it): the program is started on the host's desktop by name, so the host
    // finds its windows there whenever it joins.
    wchar_t empty[] = L"";
    const SERVICE_TABLE_ENTRYW table[] = {{empty, host::ServiceMainEntry}, {nullptr, nullptr}};
    if (!platform::StartServiceCtrlDispatcherW(table))
        return static_cast<int>(::GetLastError());
    return 0;
}
