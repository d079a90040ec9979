#include "host/HostedProgram.h"

#include <tlhelp32.h>

#include "base/GuardCallback.h"
#include "base/Utf8.h"
#include "host/BatchCommandLine.h"
#include "host/HostRules.h"

namespace host
{
namespace
{
struct WindowSearch {
    DWORD processId;
    int count;
};

BOOL CALLBACK CloseIfOwned(HWND window, LPARAM param)
{
    base::GuardCallback([&] {
        auto* search = reinterpret_cast<WindowSearch*>(param);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == search->processId && ::PostMessageA(window, WM_CLOSE, 0, 0))
            ++search->count;
    });
    return TRUE;
}

// The window station and desktop the service manager gave the host ("" when
// it named none). Wine joins a process to its desktop only when user32 first
// loads, and the host loads it at its first stop step that needs it: a program
// left to inherit would land on the desktop the host had before that, where
// the host would later find none of its windows.
wchar_t* OwnDesktop()
{
    STARTUPINFOW own = {};
    own.cb = sizeof own;
    ::GetStartupInfoW(&own);
    return own.lpDesktop && *own.lpDesktop ? own.lpDesktop : nullptr;
}

DWORD CheckFolder(const std::string& folder)
{
    const DWORD attributes = ::GetFileAttributesW(base::Utf8ToWide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    return 0;
}

DWORD CheckProgram(const std::string& program)
{
    // A bare name is found by CreateProcess along the path.
    if (program.find_first_of("\\/") == std::string::npos)
        return 0;
    const DWORD attributes = ::GetFileAttributesW(base::Utf8ToWide(program).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error ? error : ERROR_FILE_NOT_FOUND;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ACCESS_DENIED : 0;
}

// The command interpreter for a batch file: the Application itself when it is
// the interpreter, else %ComSpec%, else the system's cmd.exe.
std::string Interpreter(const std::string& application)
{
    if (!IsBatchFile(application))
        return application;
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"ComSpec", path, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return base::WideToUtf8(path);
    const UINT folder = ::GetSystemDirectoryW(path, MAX_PATH);
    return base::WideToUtf8(std::wstring(path, folder < MAX_PATH ? folder : 0)) + "\\cmd.exe";
}

// The block GetEnvironmentStringsW gives, as UTF-8 entries, each NUL-ended.
std::string EnvironmentUtf8(const wchar_t* block)
{
    const wchar_t* end = block;
    while (end && *end)
        end += wcslen(end) + 1;
    return block ? base::WideToUtf8(std::wstring(block, end)) : std::string();
}

std::string CommandLineOf(const hosted::Settings& settings, const std::vector<std::string>& extraArguments)
{
    BatchRun batch;
    if (FindBatchRun(settings.application, settings.parameters, &batch))
        return BuildBatchCommandLine(Interpreter(settings.application), batch, extraArguments);
    return BuildCommandLine(settings.application, settings.parameters, extraArguments);
}

// The host's own answer to Ctrl+C and Ctrl+Break: it goes on. The host joins
// a program's console to send it the event and receives it too, possibly
// after it has left that console again; this handler stays for the host's
// whole life, so the event can never end it, and unlike the console's
// "ignore" flag it is not inherited by the programs the host starts.
BOOL WINAPI IgnoreOwnCtrlC(DWORD type)
{
    return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}
} // namespace

HostedProgram::~HostedProgram()
{
    EndTree();
    m_output.Finish();
}

DWORD HostedProgram::Start(const hosted::Settings& settings, const ProcessPlan& plan,
                           const std::vector<std::string>& extraArguments, std::string* what)
{
    if (settings.application.empty()) {
        *what = "Application is not set";
        return ERROR_FILE_NOT_FOUND;
    }
    if (const DWORD error = CheckProgram(settings.application)) {
        *what = "the program " + settings.application + " cannot be found";
        return error;
    }
    if (!settings.directory.empty()) {
        if (const DWORD error = CheckFolder(settings.directory)) {
            *what = "the folder " + settings.directory + " does not exist";
            return error;
        }
    }

    m_job.reset(::CreateJobObjectW(nullptr, nullptr));
    if (!m_job) {
        *what = "the job object cannot be made";
        return ::GetLastError();
    }
    // Without the tree, what the program starts leaves the job at once: a
    // stop, or the host's end, then reaches the program alone.
    m_killTree = settings.killTree != 0;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | (m_killTree ? 0 : JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK);
    ::SetInformationJobObject(m_job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    if (const DWORD error = m_output.Prepare(settings, what)) {
        m_output.Finish();
        return error;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = OwnDesktop();
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = m_output.Stdin();
    startup.hStdOutput = m_output.Stdout();
    startup.hStdError = m_output.Stderr();

    std::wstring commandLine = base::Utf8ToWide(CommandLineOf(settings, extraArguments));
    // The block holds NULs of its own: converted whole, they stay where they are.
    std::wstring environment;
    if (!settings.environment.empty() || !settings.environmentExtra.empty()) {
        const base::EnvironmentBlock current(::GetEnvironmentStringsW());
        environment = base::Utf8ToWide(ProgramEnvironment(EnvironmentUtf8(current.get()).c_str(), settings.environment,
                                                          settings.environmentExtra));
    }
    const std::wstring folder = base::Utf8ToWide(settings.directory);
    PROCESS_INFORMATION process = {};
    // A console of its own without a window, so that Ctrl+C can reach it
    // there alone; or none at all.
    if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE,
                          plan.creationFlags | CREATE_UNICODE_ENVIRONMENT,
                          environment.empty() ? nullptr : &environment[0], folder.empty() ? nullptr : folder.c_str(),
                          &startup, &process)) {
        const DWORD error = ::GetLastError();
        *what = "the program " + settings.application + " cannot be started";
        m_output.Finish();
        return error;
    }
    m_process.reset(process.hProcess);
    m_processId = process.dwProcessId;
    KernelHandle thread(process.hThread);
    // In the job before its first instruction, so that nothing it starts escapes.
    if (!::AssignProcessToJobObject(m_job.get(), process.hProcess)) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(process.hProcess, error);
        *what = "the program cannot be put in a job object";
        m_output.Finish();
        return error;
    }
    ::SetPriorityClass(process.hProcess, plan.priorityClass);
    if (plan.affinity)
        ::SetProcessAffinityMask(process.hProcess, static_cast<DWORD_PTR>(plan.affinity));
    m_output.Started();
    ::ResumeThread(thread.get());
    return 0;
}

bool HostedProgram::Running() const
{
    return m_process && ::WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT;
}

DWORD HostedProgram::ExitCode() const
{
    DWORD code = 0;
    if (!m_process || !::GetExitCodeProcess(m_process.get(), &code))
        return 0;
    return code;
}

void HostedProgram::EndTree()
{
    if (m_job) {
        if (m_leftRunning) {
            // Closing the job must not end what the stop chose to leave.
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
            ::SetInformationJobObject(m_job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
        } else {
            ::TerminateJobObject(m_job.get(), ERROR_PROCESS_ABORTED);
        }
        m_job.reset();
    }
    // The pipes close with the last writer; the copying then ends.
    if (!MayOutliveItsEnd())
        m_output.Finish();
}

bool HostedProgram::WaitEnd(DWORD timeout)
{
    return ::WaitForSingleObject(m_process.get(), timeout) != WAIT_TIMEOUT;
}

bool HostedProgram::SendCtrlC()
{
    static const bool handled = ::SetConsoleCtrlHandler(IgnoreOwnCtrlC, TRUE) != FALSE;
    (void)handled;
    ::FreeConsole();
    if (!::AttachConsole(m_processId))
        return false;
    const BOOL sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (!sent) {
        const DWORD error = ::GetLastError();
        ::FreeConsole();
        ::SetLastError(error);
    }
    return sent != FALSE;
}

void HostedProgram::LeaveConsole()
{
    ::FreeConsole();
}

int HostedProgram::CloseWindows()
{
    WindowSearch search = {m_processId, 0};
    ::EnumWindows(CloseIfOwned, reinterpret_cast<LPARAM>(&search));
    return search.count;
}

int HostedProgram::QuitThreads()
{
    const FileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        return 0;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == m_processId && ::PostThreadMessageA(entry.th32ThreadID, WM_QUIT, 0, 0))
            ++count;
    }
    return count;
}

void HostedProgram::Stop(const std::vector<StopStep>& ladder,
                         const std::function<void(const std::string&, DWORD)>& step)
{
    const std::string process = "process " + std::to_string(m_processId);
    bool terminates = false;
    for (const StopStep& next : ladder) {
        terminates = terminates || next.method == StopMethod::Terminate;
        if (!Running())
            break;
        switch (next.method) {
        case StopMethod::Console: {
            const bool sent = SendCtrlC();
            step(sent ? "stop: Ctrl+C sent to " + process
                      : "stop: Ctrl+C not sent to " + process + " (no console to reach, error " +
                            std::to_string(::GetLastError()) + ")",
                 next.wait);
            if (sent) {
                WaitEnd(next.wait);
                LeaveConsole();
            }
            break;
        }
        case StopMethod::Window: {
            const int windows = CloseWindows();
            step("stop: WM_CLOSE posted to " + std::to_string(windows) + " window(s) of " + process, next.wait);
            if (windows > 0)
                WaitEnd(next.wait);
            break;
        }
        case StopMethod::Threads: {
            const int threads = QuitThreads();
            step("stop: WM_QUIT posted to " + std::to_string(threads) + " thread(s) of " + process, next.wait);
            if (threads > 0)
                WaitEnd(next.wait);
            break;
        }
        case StopMethod::Terminate:
            step(m_killTree ? "stop: job terminated, ending " + process + " and its children"
                            : "stop: " + process + " terminated, its children left running",
                 next.wait);
            EndTree();
            WaitEnd(next.wait);
            break;
        }
    }
    if (Running() && !terminates) {
        m_leftRunning = true;
        step("stop: " + process + " left running (terminate is skipped)", 0);
    }
    EndTree();
}

} // namespace host
