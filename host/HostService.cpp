#include "host/HostService.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/GuardCallback.h"
#include "base/Utf8.h"
#include "host/HookRules.h"
#include "host/HookRunner.h"
#include "host/HostEvents.h"
#include "host/HostRules.h"
#include "host/HostedProgram.h"
#include "platform/Scm.h"
#include "services/hosting/HostControls.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/Preshutdown.h"
#include "services/scm/ScmQueries.h"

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
    DWORD Control(DWORD control, DWORD eventType);
    // After an exception stopped at the service main: the program's tree is
    // ended and the service manager told that the service stopped.
    void Abandon() noexcept;

  private:
    void Report(DWORD state, DWORD win32Exit = NO_ERROR, DWORD specificExit = 0);
    // One more check point of a pending state, with the time the next step may take.
    void Pending(DWORD state, DWORD hint);
    // Runs the Start/Pre hook and starts the program; on failure the error
    // (its text already an event), ERROR_CANCELLED when the hook cancelled it.
    DWORD StartProgram(const char* trigger);
    // Runs the hook of the event and action when one is set, telling the
    // event lines what it wrote and how it ended; true when it asked to abort.
    bool Hook(const char* event, const char* action, const std::string& trigger);
    HookContext ContextFor(const char* event, const char* action, const std::string& trigger);
    // The program's end counted, with its code, for the hooks.
    void CountExit(DWORD code);
    // Waits for the program's end or a stop; true when a stop came.
    bool WaitProgramOrStop();
    void StopProgram();
    // Ends the run that is over; one whose leftovers may still write to its
    // output is let go on a thread of its own, which waits for them.
    void RetireProgram();
    // Gives the service's preshutdown time the whole ladder when it has less.
    void CheckPreshutdownTime();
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
    DWORD m_accepted = kAccepted;
    // Shared with the log files of every run: the rotate control's requests
    // and the Rotate hooks around each rotation.
    std::shared_ptr<RotationRequests> m_rotation = std::make_shared<RotationRequests>();
    // What the hooks are told, some of it set on other threads.
    std::string m_displayName;
    ULONGLONG m_serviceStartedAt = 0;
    std::atomic<DWORD> m_lastControl{0};
    std::atomic<DWORD> m_programPid{0};
    std::atomic<ULONGLONG> m_programStartedAt{0};
    std::atomic<ULONGLONG> m_programRan{0}; // ms the last run lasted
    std::atomic<DWORD> m_starts{0};
    std::atomic<DWORD> m_throttles{0};
    std::atomic<DWORD> m_exits{0};
    std::atomic<DWORD> m_exitCode{0};
};

Host g_host;

// The service's display name, for the hooks; its name when it cannot be read.
std::string DisplayNameOf(const std::string& name)
{
    const platform::ScHandle manager(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    const platform::ScHandle service(
        manager ? platform::OpenServiceW(manager.get(), base::Utf8ToWide(name).c_str(), SERVICE_QUERY_CONFIG)
                : nullptr);
    scm::ScmRecord config;
    if (!service || scm::QueryConfigW(service.get(), &config) != ERROR_SUCCESS)
        return name;
    const wchar_t* display = config.As<QUERY_SERVICE_CONFIGW>().lpDisplayName;
    return display && *display ? base::WideToUtf8(display) : name;
}

DWORD WINAPI HandlerEntry(DWORD control, DWORD eventType, LPVOID, LPVOID)
{
    DWORD answer = ERROR_EXCEPTION_IN_SERVICE;
    base::GuardCallback([&] { answer = g_host.Control(control, eventType); });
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
    m_status.dwControlsAccepted = (state == SERVICE_RUNNING) ? m_accepted : 0;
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

DWORD Host::Control(DWORD control, DWORD eventType)
{
    if (control != SERVICE_CONTROL_INTERROGATE)
        m_lastControl = control;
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
    case hosted::kRotateControl:
        // Taken whatever the settings: the other wrapper's scheduled
        // rotations must not fail, and the event lines say what came of it.
        if (!m_settings.rotateFiles || !m_settings.rotateOnline || !m_rotation) {
            m_events.Info("rotate: asked, but the output files rotate only while the program runs with " +
                          std::string(hosted::kAppRotateOnline) + " on; nothing changes");
            return NO_ERROR;
        }
        ++m_rotation->asked;
        m_events.Info("rotate: asked; the output files rotate at the next line written");
        return NO_ERROR;
    case SERVICE_CONTROL_POWEREVENT: {
        const char* action = eventType == PBT_APMRESUMEAUTOMATIC     ? "Resume"
                             : eventType == PBT_APMPOWERSTATUSCHANGE ? "Change"
                                                                     : nullptr;
        // On a thread of its own: the handler answers at once.
        if (action)
            std::thread([this, action]() noexcept {
                base::GuardCallback([&] { Hook("Power", action, ControlName(SERVICE_CONTROL_POWEREVENT)); });
            }).detach();
        return NO_ERROR;
    }
    default: return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

HookContext Host::ContextFor(const char* event, const char* action, const std::string& trigger)
{
    HookContext context;
    context.event = event;
    context.action = action;
    context.trigger = trigger;
    const DWORD last = m_lastControl;
    context.lastControl = last ? ControlName(last) : "START";
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    context.hostPath = base::WideToUtf8(std::wstring(path, length < MAX_PATH ? length : 0));
    context.hostPid = ::GetCurrentProcessId();
    context.serviceName = m_name;
    context.displayName = m_displayName;
    context.commandLine = ProgramCommandLine(m_settings, m_startArguments);
    context.programPid = m_programPid;
    context.startRequests = 1;
    context.starts = m_starts;
    context.throttles = m_throttles;
    context.exits = m_exits;
    context.exited = m_exits > 0;
    context.exitCode = m_exitCode;
    const ULONGLONG now = ::GetTickCount64();
    context.serviceMs = now - m_serviceStartedAt;
    context.programMs = context.programPid ? now - m_programStartedAt : m_programRan.load();
    return context;
}

bool Host::Hook(const char* event, const char* action, const std::string& trigger)
{
    const hosted::HookName* name = hosted::FindHook(std::string(event) + "/" + action);
    const std::string* command = name ? hosted::FindCommand(m_settings.hooks, *name) : nullptr;
    if (!command)
        return false;
    const std::string label = "hook " + hosted::HookText(*name);
    m_events.Info(label + ": starting " + *command);
    const HookOutcome outcome = RunHook(*command, HookVariables(ContextFor(event, action, trigger)), kHookDeadline,
                                        [&](const std::string& text) { m_events.Info(label + ": " + text); });
    if (outcome.error) {
        m_events.Warning(label + ": cannot be started (error " + std::to_string(outcome.error) +
                         "); the service goes on");
        return false;
    }
    if (outcome.timedOut) {
        m_events.Warning(label + ": still running after " + std::to_string(kHookDeadline) +
                         " ms; it was ended with all it started, and the service goes on");
        return false;
    }
    m_events.Info(label + ": exited with code " + std::to_string(outcome.exitCode));
    return outcome.exitCode == kHookAbort;
}

void Host::CountExit(DWORD code)
{
    m_exitCode = code;
    ++m_exits;
    m_programRan = ::GetTickCount64() - m_programStartedAt;
    m_programPid = 0;
}

DWORD Host::StartProgram(const char* trigger)
{
    if (Hook("Start", "Pre", trigger)) {
        m_events.Error("start cancelled: the Start/Pre hook exited with " + std::to_string(kHookAbort));
        return ERROR_CANCELLED;
    }
    std::string what;
    m_program = std::make_unique<HostedProgram>();
    m_program->ReportOutputTo([this](WORD type, const std::string& text) { m_events.Write(type, text); });
    const DWORD error = m_program->Start(m_settings, m_plan, m_startArguments, &what, m_rotation);
    if (error) {
        m_events.Error("cannot start: " + what + " (error " + std::to_string(error) + ")");
        return error;
    }
    m_startedAt = ::GetTickCount64();
    m_programStartedAt = m_startedAt;
    m_programPid = m_program->ProcessId();
    ++m_starts;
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
    m_programPid = 0;
    m_program->Stop(m_ladder, [&](const std::string& step, DWORD wait) {
        m_events.Info(step);
        Pending(SERVICE_STOP_PENDING, AddSaturated(wait, kPendingHint));
    });
    if (!m_program->LeftRunning()) {
        m_events.Info("process " + std::to_string(m_program->ProcessId()) + " ended with code " +
                      std::to_string(m_program->ExitCode()));
        CountExit(m_program->ExitCode());
    }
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

// The time is set where the service is made or changed, by an administrator:
// a service running as anything but LocalSystem may not change its own
// configuration, so the host only reads it and says when it is short.
void Host::CheckPreshutdownTime()
{
    const DWORD needed = hosted::StopStepsTime(m_settings.stopSkip, m_settings.stopConsole, m_settings.stopWindow,
                                               m_settings.stopThreads);
    const platform::ScHandle manager(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    DWORD current = 0;
    const DWORD read =
        manager ? hosted::ReadPreshutdown(manager.get(), m_name, &current, base::TextEncoding::Utf8) : ::GetLastError();
    if (read != ERROR_SUCCESS)
        m_events.Warning("the preshutdown time cannot be read (error " + std::to_string(read) + ")");
    else if (current < needed)
        m_events.Warning("the preshutdown time, " + std::to_string(current) + " ms, is shorter than the " +
                         std::to_string(needed) + " ms the stop steps need: a shutdown may end the program first");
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
    m_plan = PlanProcess(m_settings.priority, m_settings.affinity, machine);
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
    m_serviceStartedAt = ::GetTickCount64();
    if (!m_settings.hooks.empty())
        m_displayName = DisplayNameOf(m_name);
    for (const char* power : {"Power/Change", "Power/Resume"})
        if (hosted::FindCommand(m_settings.hooks, *hosted::FindHook(power)))
            m_accepted |= SERVICE_ACCEPT_POWEREVENT;
    m_rotation->around = [this](bool before) {
        if (!before) {
            Hook("Rotate", "Post", ControlName(hosted::kRotateControl));
            return true;
        }
        if (!Hook("Rotate", "Pre", ControlName(hosted::kRotateControl)))
            return true;
        m_events.Info("rotate: skipped, as the Rotate/Pre hook asked");
        return false;
    };
    if (hosted::FindCommand(m_settings.hooks, *hosted::FindHook("Start/Pre")))
        Pending(SERVICE_START_PENDING, AddSaturated(kHookDeadline, kPendingHint));
    if (const DWORD error = StartProgram("START")) {
        // The reason is the one event line of a failed start.
        if (error == ERROR_CANCELLED)
            Finish(ERROR_SERVICE_SPECIFIC_ERROR, kHookAbort);
        else
            Report(SERVICE_STOPPED, error, 0);
        return;
    }
    CheckPreshutdownTime();
    Report(SERVICE_RUNNING);
    Hook("Start", "Post", "START");

    DWORD throttled = 0;
    for (;;) {
        if (WaitProgramOrStop()) {
            const std::string control = ControlName(m_lastControl);
            if (hosted::FindCommand(m_settings.hooks, *hosted::FindHook("Stop/Pre")))
                Pending(SERVICE_STOP_PENDING, AddSaturated(kHookDeadline, kPendingHint));
            Hook("Stop", "Pre", control);
            StopProgram();
            Hook("Exit", "Post", control);
            Finish(NO_ERROR, 0);
            return;
        }
        const DWORD code = m_program->ExitCode();
        const DWORD ran = static_cast<DWORD>(::GetTickCount64() - m_startedAt);
        m_events.Info("process " + std::to_string(m_program->ProcessId()) + " exited with code " +
                      std::to_string(code) + " after " + std::to_string(ran) + " ms");
        CountExit(code);
        RetireProgram();
        Hook("Exit", "Post", "EXIT");

        const hosted::ExitAction action = hosted::ExitActionFor(m_settings, code);
        if (action == hosted::ExitAction::Suicide && code == 0) {
            // A clean end, as the other wrapper takes it: the service stops
            // with no error, so the service manager takes no recovery action.
            m_events.Info("exit action Suicide: the program ended cleanly, so the service stops");
            Finish(NO_ERROR, 0);
            return;
        }
        if (action == hosted::ExitAction::Suicide) {
            // Ended without a word to the service manager, which counts a
            // failure and takes its recovery actions.
            m_events.Warning("exit action Suicide: the host ends without stopping the service");
            ::ExitProcess(code);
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
            if (throttled)
                ++m_throttles;
            m_events.Info("restarting in " + std::to_string(delay) + " ms" + (throttled ? " (throttled)" : ""));
            if (::WaitForSingleObject(m_stopEvent.get(), delay) == WAIT_OBJECT_0) {
                Finish(NO_ERROR, 0);
                return;
            }
            const DWORD error = StartProgram("RESTART");
            if (error == 0) {
                Hook("Start", "Post", "RESTART");
                break;
            }
            if (error == ERROR_CANCELLED) {
                Finish(ERROR_SERVICE_SPECIFIC_ERROR, kHookAbort);
                return;
            }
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
