#include "host/HostService.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/GuardCallback.h"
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
const DWORD kAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;

class Host
{
  public:
    void Main(DWORD argc, LPSTR* argv);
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
    // Ends the service: the program is gone by now.
    void Finish(DWORD win32Exit, DWORD specificExit);

    std::mutex m_lock;
    SERVICE_STATUS_HANDLE m_statusHandle = nullptr;
    SERVICE_STATUS m_status = {};
    KernelHandle m_stopEvent;
    std::string m_name;
    std::vector<std::string> m_startArguments;
    hosted::Settings m_settings;
    HostEvents m_events;
    HostedProgram m_program;
    ULONGLONG m_startedAt = 0;
};

Host g_host;

DWORD WINAPI HandlerEntry(DWORD control, DWORD, LPVOID, LPVOID)
{
    DWORD answer = ERROR_EXCEPTION_IN_SERVICE;
    base::GuardCallback([&] { answer = g_host.Control(control); });
    return answer;
}

void WINAPI ServiceMainEntry(DWORD argc, LPSTR* argv)
{
    if (!base::GuardCallback([&] { g_host.Main(argc, argv); }))
        g_host.Abandon();
}

void Host::Abandon() noexcept
{
    base::GuardCallback([&] {
        m_program.EndTree();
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
        Pending(SERVICE_STOP_PENDING, m_settings.stopTimeout + kPendingHint);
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
    const DWORD error = m_program.Start(m_settings, m_startArguments, &what);
    if (error) {
        m_events.Error("cannot start: " + what + " (error " + std::to_string(error) + ")");
        return error;
    }
    m_startedAt = ::GetTickCount64();
    m_events.Info("started " + m_settings.application + " as process " + std::to_string(m_program.ProcessId()));
    return 0;
}

bool Host::WaitProgramOrStop()
{
    const HANDLE waits[] = {m_stopEvent.get(), m_program.Process()};
    return ::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void Host::StopProgram()
{
    const DWORD hint = m_settings.stopTimeout + kPendingHint;
    m_program.Stop(m_settings.stopTimeout, [&](const std::string& step) {
        m_events.Info(step);
        Pending(SERVICE_STOP_PENDING, hint);
    });
    m_events.Info("process " + std::to_string(m_program.ProcessId()) + " ended with code " +
                  std::to_string(m_program.ExitCode()));
}

void Host::Finish(DWORD win32Exit, DWORD specificExit)
{
    m_events.Info(win32Exit == NO_ERROR ? std::string("service stopped")
                                        : "service stopped with error " + std::to_string(win32Exit) +
                                              (specificExit ? " (code " + std::to_string(specificExit) + ")" : ""));
    Report(SERVICE_STOPPED, win32Exit, specificExit);
}

void Host::Main(DWORD argc, LPSTR* argv)
{
    m_name = argc > 0 && argv[0] ? argv[0] : "";
    for (DWORD i = 1; i < argc; ++i) {
        if (argv[i] && *argv[i])
            m_startArguments.push_back(argv[i]);
    }
    m_stopEvent.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    m_statusHandle = platform::RegisterServiceCtrlHandlerExA(m_name.c_str(), HandlerEntry, nullptr);
    if (!m_statusHandle)
        return;
    Pending(SERVICE_START_PENDING, kPendingHint);

    m_events.Open(m_name);
    const LONG opened = hosted::ReadSettings(m_name, &m_settings);
    m_events.SetFile(m_settings.eventsPath);
    if (opened != ERROR_SUCCESS) {
        m_events.Error("cannot start: the settings under HKLM\\" + hosted::ParametersKeyPath(m_name) +
                       " cannot be read (error " + std::to_string(opened) + ")");
        Report(SERVICE_STOPPED, static_cast<DWORD>(opened), 0);
        return;
    }
    for (const std::string& problem : m_settings.problems)
        m_events.Warning("setting: " + problem);
    if (const DWORD error = StartProgram()) {
        // The reason is the one event line of a failed start.
        Report(SERVICE_STOPPED, error, 0);
        return;
    }
    Report(SERVICE_RUNNING);

    DWORD throttled = 0;
    for (;;) {
        if (WaitProgramOrStop()) {
            StopProgram();
            Finish(NO_ERROR, 0);
            return;
        }
        const DWORD code = m_program.ExitCode();
        const DWORD ran = static_cast<DWORD>(::GetTickCount64() - m_startedAt);
        m_events.Info("process " + std::to_string(m_program.ProcessId()) + " exited with code " + std::to_string(code) +
                      " after " + std::to_string(ran) + " ms");
        m_program.EndTree();

        if (m_settings.exit == hosted::ExitAction::Exit) {
            Finish(code ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR, code);
            return;
        }
        if (m_settings.exit == hosted::ExitAction::Ignore) {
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
    char empty[] = "";
    const SERVICE_TABLE_ENTRYA table[] = {{empty, host::ServiceMainEntry}, {nullptr, nullptr}};
    if (!platform::StartServiceCtrlDispatcherA(table))
        return static_cast<int>(::GetLastError());
    return 0;
}
