// Measurements of the service host for scripts/bench-host, each against its
// floor in the same run:
//   memory      private bytes of the host (running an idle program) against a
//               bare service program of ours (KvTestService)
//   firstline   from the start request to the program's first output line in
//               its file, against the same program started directly
//   throughput  100 MB of output through the host's redirection (the file
//               handed over, and through a pipe when rotation is on) against
//               the program writing the same bytes to a file itself, each
//               from the first byte in the file to the last
//   pipe        100 MB through the pipe with each line stamped and rotation
//               every 10 MB, with each of the two alone, and with neither,
//               each from the start request to the service stopped
// and, given NSSM 2.24's nssm.exe, the same program under each wrapper:
//   wrappermem  private bytes of the wrapper running an idle program
//   wrapperfirst from the start request to the program's first output line
//   restart     from the program's end (killed) to the first output line of
//               the program the wrapper started again
//   stop        from the stop request to the service stopped
// each figure named with "host" or "nssm" before it.
// Usage: korvald_host_bench BIN_DIR RUNS all|pipe [NSSM_EXE]; pipe takes the
// pipe figures alone. Figures go to stdout as "name value".
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "services/hosting/HostedInstall.h"
#include "services/hosting/HostedSettings.h"

namespace
{
const ULONGLONG kBytes = 100ull * 1000 * 1000;
std::string g_bin;
std::string g_work;

double NowMs()
{
    LARGE_INTEGER frequency, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

ULONGLONG FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

struct Service {
    SC_HANDLE scm = nullptr;
    SC_HANDLE handle = nullptr;
    std::string name;

    Service(const std::string& serviceName, const std::string& imagePath) : name(serviceName)
    {
        scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        handle = ::CreateServiceA(scm, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                  SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, imagePath.c_str(), nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
    }
    ~Service()
    {
        SERVICE_STATUS status;
        if (::ControlService(handle, SERVICE_CONTROL_STOP, &status))
            WaitState(SERVICE_STOPPED);
        ::DeleteService(handle);
        ::CloseServiceHandle(handle);
        ::CloseServiceHandle(scm);
    }
    SERVICE_STATUS_PROCESS Status() const
    {
        SERVICE_STATUS_PROCESS status = {};
        DWORD needed = 0;
        ::QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                               &needed);
        return status;
    }
    void WaitState(DWORD state) const
    {
        for (int i = 0; i < 60000 && Status().dwCurrentState != state; ++i)
            ::Sleep(1);
    }
    // rotateBytes > 0 turns rotation on, while the program runs.
    void Set(const std::string& application, const std::string& parameters, const std::string& out, DWORD rotateBytes,
             const char* exitAction, DWORD timestamps = 0)
    {
        platform::RegKey key;
        hosted::OpenParameters(name, true, &key);
        hosted::WriteString(key.get(), hosted::kApplication, application);
        hosted::WriteString(key.get(), hosted::kAppParameters, parameters);
        hosted::WriteString(key.get(), hosted::kAppStdout, out);
        hosted::WriteDword(key.get(), hosted::kAppRotateBytes, rotateBytes);
        hosted::WriteDword(key.get(), hosted::kAppRotateFiles, rotateBytes ? 1 : 0);
        hosted::WriteDword(key.get(), hosted::kAppRotateOnline, rotateBytes ? 1 : 0);
        hosted::WriteDword(key.get(), hosted::kAppTimestampLog, timestamps);
        hosted::ExitAction action = hosted::ExitAction::Restart;
        hosted::ParseExitAction(exitAction, &action);
        hosted::WriteExitAction(key.get(), action);
    }
};

std::string HostImage()
{
    return hosted::HostedImagePath(g_bin + "\\korvaldc.exe");
}

double PrivateMiB(DWORD pid)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    ::CloseHandle(process);
    // Wine reports no private usage of another process; its pagefile usage is
    // the same figure there.
    const SIZE_T bytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void Memory(int run)
{
    const std::string log = g_work + "\\bare" + std::to_string(run) + ".log";
    Service bare("KvBenchBare" + std::to_string(run), "\"" + g_bin + "\\KvTestService.exe\" --log " + log);
    ::StartServiceA(bare.handle, 0, nullptr);
    bare.WaitState(SERVICE_RUNNING);
    Service hosted("KvBenchHost" + std::to_string(run), HostImage());
    hosted.Set(g_bin + "\\kv_stubborn.exe", "--message-loop", "", 0, "Restart");
    ::StartServiceA(hosted.handle, 0, nullptr);
    hosted.WaitState(SERVICE_RUNNING);
    ::Sleep(1000);
    printf("hostmem %.2f\nbaremem %.2f\n", PrivateMiB(hosted.Status().dwProcessId),
           PrivateMiB(bare.Status().dwProcessId));
    ::DeleteFileA(log.c_str());
}

void FirstLine(int run)
{
    const std::string out = g_work + "\\first" + std::to_string(run) + ".log";
    {
        Service hosted("KvBenchFirst" + std::to_string(run), HostImage());
        hosted.Set(g_bin + "\\kv_console.exe", "--interval 1000", out, 0, "Restart");
        const double start = NowMs();
        ::StartServiceA(hosted.handle, 0, nullptr);
        while (FileSize(out) == 0 && NowMs() - start < 30000)
            ::Sleep(0);
        printf("firstline %.2f\n", NowMs() - start);
    }
    ::DeleteFileA(out.c_str());

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE file = ::CreateFileA(out.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_ALWAYS, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = file;
    PROCESS_INFORMATION process = {};
    std::string line = "\"" + g_bin + "\\kv_console.exe\" --interval 1000";
    const double start = NowMs();
    ::CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    while (FileSize(out) == 0 && NowMs() - start < 30000)
        ::Sleep(0);
    printf("firstlinefloor %.2f\n", NowMs() - start);
    ::TerminateProcess(process.hProcess, 0);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ::CloseHandle(file);
    ::DeleteFileA(out.c_str());
}

// Milliseconds from the first byte in the file to all of them: the copying
// alone, without the start of the program (or of the service) before it.
double FirstToLastByte(const std::string& path)
{
    const double deadline = NowMs() + 120000;
    while (FileSize(path) == 0 && NowMs() < deadline)
        ::Sleep(1);
    const double first = NowMs();
    while (FileSize(path) < kBytes && NowMs() < deadline)
        ::Sleep(1);
    return NowMs() - first;
}

// MB/s of one hosted run writing kBytes; rotateBytes > 0 sends it through a pipe.
double HostedThroughput(int run, DWORD rotateBytes)
{
    const std::string out = g_work + "\\through" + std::to_string(run) + ".log";
    double seconds = 0;
    {
        Service hosted("KvBenchThrough" + std::to_string(run), HostImage());
        hosted.Set(g_bin + "\\kv_console.exe", "--bytes " + std::to_string(kBytes), out, rotateBytes, "Exit");
        ::StartServiceA(hosted.handle, 0, nullptr);
        seconds = FirstToLastByte(out) / 1000.0;
        hosted.WaitState(SERVICE_STOPPED);
    }
    const bool whole = FileSize(out) == kBytes;
    ::DeleteFileA(out.c_str());
    return whole ? kBytes / 1e6 / seconds : 0;
}

// What goes through the pipe with the program's output: rotation configured
// but never due (past 2 GB) unless it is every 10 MB, and lines stamped or not.
struct PipeMode {
    const char* figure;
    bool stamped;
    bool rotated;
};
const PipeMode kPipeModes[] = {
    {"pipeplain", false, false},
    {"pipestamps", true, false},
    {"piperotated", false, true},
    {"pipestamped", true, true},
};

// MB/s of the program's kBytes through the host's pipe, from the start request
// to the service stopped (every line then written). The stamps make the files
// larger than what the program wrote; the figure counts the latter.
double PipeThroughput(int run, const PipeMode& mode)
{
    const std::string stem = g_work + "\\pipe" + std::to_string(run);
    double ms = 0;
    {
        Service hosted("KvBenchPipe" + std::to_string(run), HostImage());
        hosted.Set(g_bin + "\\kv_console.exe", "--bytes " + std::to_string(kBytes), stem + ".log",
                   mode.rotated ? 10 * 1000 * 1000 : 0x7FFFFFFF, "Exit", mode.stamped ? 1 : 0);
        const double start = NowMs();
        ::StartServiceA(hosted.handle, 0, nullptr);
        hosted.WaitState(SERVICE_STOPPED);
        ms = NowMs() - start;
    }
    ULONGLONG written = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((stem + "*.log").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            written += (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            ::DeleteFileA((g_work + "\\" + found.cFileName).c_str());
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    return written >= kBytes && ms > 0 ? kBytes / 1e6 / (ms / 1000) : 0;
}

// Each mode once; the order turns with the run, so that no mode always
// follows the same one (a file cache or the other core's load carried over).
void Pipe(int run)
{
    const size_t count = sizeof kPipeModes / sizeof kPipeModes[0];
    for (size_t i = 0; i < count; ++i) {
        const PipeMode& mode = kPipeModes[(i + static_cast<size_t>(run)) % count];
        printf("%s %.1f\n", mode.figure, PipeThroughput(run, mode));
    }
}

void Throughput(int run)
{
    printf("throughput %.1f\n", HostedThroughput(run, 0));
    printf("throughputpipe %.1f\n", HostedThroughput(run, 0x7FFFFFFF));
    Pipe(run);
    const std::string out = g_work + "\\self" + std::to_string(run) + ".log";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string line =
        "\"" + g_bin + "\\kv_console.exe\" --bytes " + std::to_string(kBytes) + " --to-file \"" + out + "\"";
    ::CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                     &process);
    const double seconds = FirstToLastByte(out) / 1000.0;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    printf("throughputfloor %.1f\n", FileSize(out) == kBytes ? kBytes / 1e6 / seconds : 0);
    ::DeleteFileA(out.c_str());
}
// The wrappers side by side: Korvald's host and NSSM read the same values.
struct Wrapper {
    const char* name;
    std::string image;
};

// The process the wrapper started: the child of its process; 0 when none is.
DWORD ChildOf(DWORD parent)
{
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD child = 0;
    for (BOOL more = ::Process32First(snapshot, &entry); more && !child; more = ::Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, "kv_console.exe") == 0)
            child = entry.th32ProcessID;
    ::CloseHandle(snapshot);
    return child;
}

// Waits until the file holds more than `size` bytes; the time then.
double GrownPast(const std::string& path, ULONGLONG size)
{
    const double deadline = NowMs() + 60000;
    while (FileSize(path) <= size && NowMs() < deadline)
        ::Sleep(0);
    return NowMs();
}

void Compare(int run, const Wrapper& wrapper)
{
    const std::string tag = std::string(wrapper.name) + std::to_string(run);
    {
        Service idle("KvBenchIdle" + tag, wrapper.image);
        idle.Set(g_bin + "\\kv_stubborn.exe", "--message-loop", "", 0, "Restart");
        ::StartServiceA(idle.handle, 0, nullptr);
        idle.WaitState(SERVICE_RUNNING);
        ::Sleep(1000);
        printf("%swrappermem %.2f\n", wrapper.name, PrivateMiB(idle.Status().dwProcessId));
    }

    const std::string out = g_work + "\\compare" + tag + ".log";
    {
        Service service("KvBenchCompare" + tag, wrapper.image);
        service.Set(g_bin + "\\kv_console.exe", "--interval 1000", out, 0, "Restart");
        double start = NowMs();
        ::StartServiceA(service.handle, 0, nullptr);
        printf("%swrapperfirst %.2f\n", wrapper.name, GrownPast(out, 0) - start);

        // A run shorter than the throttle (1500 ms for both) would delay the restart.
        ::Sleep(2500);
        service.WaitState(SERVICE_RUNNING);
        HANDLE child = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ChildOf(service.Status().dwProcessId));
        // Ended right after a line, so that no line of its own comes late.
        GrownPast(out, FileSize(out));
        const ULONGLONG size = FileSize(out);
        start = NowMs();
        ::TerminateProcess(child, 1);
        ::WaitForSingleObject(child, 10000);
        ::CloseHandle(child);
        printf("%srestart %.2f\n", wrapper.name, GrownPast(out, size) - start);

        ::Sleep(1000);
        SERVICE_STATUS status;
        start = NowMs();
        ::ControlService(service.handle, SERVICE_CONTROL_STOP, &status);
        service.WaitState(SERVICE_STOPPED);
        printf("%sstop %.2f\n", wrapper.name, NowMs() - start);
    }
    ::DeleteFileA(out.c_str());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 87;
    g_bin = argv[1];
    const int runs = atoi(argv[2]);
    const bool pipeOnly = strcmp(argv[3], "pipe") == 0;
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    g_work = std::string(temp) + "korvald-host-bench";
    ::CreateDirectoryA(g_work.c_str(), nullptr);
    std::vector<Wrapper> wrappers = {{"host", HostImage()}};
    if (argc > 4)
        wrappers.push_back({"nssm", argv[4]});
    for (int run = 0; run < runs; ++run) {
        if (pipeOnly) {
            Pipe(run);
            fflush(stdout);
            continue;
        }
        Memory(run);
        FirstLine(run);
        Throughput(run);
        for (const Wrapper& wrapper : wrappers)
            Compare(run, wrapper);
        fflush(stdout);
    }
    ::RemoveDirectoryA(g_work.c_str());
    return 0;
}
