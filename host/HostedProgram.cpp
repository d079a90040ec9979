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
    const std::vector<DWORD>* processes;
    int count;
};

bool Contains(const std::vector<DWORD>& processes, DWORD id)
{
    for (DWORD process : processes)
        if (process == id)
            return true;
    return false;
}

BOOL CALLBACK CloseIfOwned(HWND window, LPARAM param)
{
    base::GuardCallback([&] {
        auto* search = reinterpret_cast<WindowSearch*>(param);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (Contains(*search->processes, owner) && ::PostMessageA(window, WM_CLOSE, 0, 0))
            ++search->count;
    });
    return TRUE;
}

// How often a stop looks whether the program's job has emptied.
const DWORD kTreePollMs = 20;
// The most processes of a tree the later stop steps reach.
const DWORD kMaxTreeProcesses = 1024;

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

std::string ProgramCommandLine(const hosted::Settings& settings, const std::vector<std::string>& extraArguments)
{
    BatchRun batch;
    if (FindBatchRun(settings.application, settings.parameters, &batch))
        return BuildBatchCommandLine(Interpreter(settings.application), batch, extraArguments);
    return BuildCommandLine(settings.application, settings.parameters, extraArguments);
}

HostedProgram::~HostedProgram()
{
    EndTree();
    m_output.Finish();
}

DWORD HostedProgram::Start(const hosted::Settings& settings, const ProcessPlan& plan,
                           const std::vector<std::string>& extraArguments, std::string* what,
                           std::shared_ptr<RotationRequests> rotation)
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
    // A child started with CREATE_BREAKAWAY_FROM_JOB leaves it, as it asked,
    // and outlives the service.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK |
                                              (m_killTree ? 0 : JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK);
    ::SetInformationJobObject(m_job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    if (const DWORD error = m_output.Prepare(settings, what, std::move(rotation))) {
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

    std::wstring commandLine = base::Utf8ToWide(ProgramCommandLine(settings, extraArguments));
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

std::vector<DWORD> HostedProgram::TreeProcesses() const
{
    if (!m_job || !m_killTree)
        return {};
    std::vector<BYTE> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + kMaxTreeProcesses * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    std::vector<DWORD> processes;
    if (!::QueryInformationJobObject(m_job.get(), JobObjectBasicProcessIdList, list, static_cast<DWORD>(buffer.size()),
                                     nullptr) &&
        ::GetLastError() != ERROR_MORE_DATA)
        return processes;
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i)
        processes.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
    return processes;
}

bool HostedProgram::TreeRunning() const
{
    if (Running())
        return true;
    if (!m_job || !m_killTree)
        return false;
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    return ::QueryInformationJobObject(m_job.get(), JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                       nullptr) &&
           accounting.ActiveProcesses > 0;
}

void HostedProgram::WaitTreeEnd(DWORD timeout, const std::function<void()>& programEnded)
{
    const ULONGLONG end = ::GetTickCount64() + timeout;
    const bool ended = WaitEnd(timeout);
    if (programEnded)
        programEnded();
    if (!ended)
        return;
    while (TreeRunning() && ::GetTickCount64() < end)
        ::Sleep(kTreePollMs);
}

int HostedProgram::CloseWindows(const std::vector<DWORD>& processes)
{
    WindowSearch search = {&processes, 0};
    ::EnumWindows(CloseIfOwned, reinterpret_cast<LPARAM>(&search));
    return search.count;
}

int HostedProgram::QuitThreads(const std::vector<DWORD>& processes)
{
    const FileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        return 0;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry)) {
        if (Contains(processes, entry.th32OwnerProcessID) && ::PostThreadMessageA(entry.th32ThreadID, WM_QUIT, 0, 0))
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
        if (!TreeRunning())
            break;
        // The program, or once it ended what it left in its job.
        const bool programRuns = Running();
        std::vector<DWORD> reached = TreeProcesses();
        if (reached.empty() || programRuns)
            reached.push_back(m_processId);
        const std::string of = programRuns ? process : "what " + process + " left running";
        switch (next.method) {
        case StopMethod::Console: {
            // The program's console reaches its children too; once it ended, none is left to join.
            if (!programRuns)
                break;
            const bool sent = SendCtrlC();
            step(sent ? "stop: Ctrl+C sent to " + process
                      : "stop: Ctrl+C not sent to " + process + " (no console to reach, error " +
                            std::to_string(::GetLastError()) + ")",
                 next.wait);
            // The host leaves the console once the program is gone: the
            // console's own host process, in the job too, lasts while anyone
            // is joined to it.
            if (sent)
                WaitTreeEnd(next.wait, [this] { LeaveConsole(); });
            break;
        }
        case StopMethod::Window: {
            const int windows = CloseWindows(reached);
            step("stop: WM_CLOSE posted to " + std::to_string(windows) + " window(s) of " + of, next.wait);
            if (windows > 0)
                WaitTreeEnd(next.wait);
            break;
        }
        case StopMethod::Threads: {
            const int threads = QuitThreads(reached);
            step("stop: WM_QUIT posted to " + std::to_string(threads) + " thread(s) of " + of, next.wait);
            if (threads > 0)
                WaitTreeEnd(next.wait);
            break;
        }
        case StopMethod::Terminate:
            step(!m_killTree   ? "stop: " + process + " terminated, its children left running"
                 : programRuns ? "stop: job terminated, ending " + process + " and its children"
                               : "stop: job terminated, ending what " + process + " left running",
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
