// Measurements behind scripts/bench. Modes:
//   populate N         make the prefix hold N extra services (a realistic mix)
//   depopulate         remove them again
//   cli KORVALDC RUNS  korvaldc status and list against sc query and a bare list program
//   fill RUNS          FillServiceList on a combo box against the bare loop of the
//                      same registry and SCM calls, RUNS times each, interleaved
//   startup EXE RUNS   process start to visible main window, notice answered at once
//   floorapp           the bare program start-up is compared with: the notice,
//                      the bare loop, then a visible window
//   audit RUNS         the whole security audit against the bare loop of the
//                      same SCM calls and one descriptor read for each
//                      service's program and one for its folder, interleaved
//   properties RUNS    opening the properties window of one service (to the end
//                      of its initialisation) against its fair floor, a bare
//                      dialog made from the same template whose initialisation
//                      makes the same SCM and registry calls; with the window's
//                      phases and the floor's parts, RUNS times each, interleaved
//   windows RUNS       opening the dependencies window (to the end of its
//                      initialisation), and the CPU time of one refresh tick of
//                      the control window watching a running service
//   memory TICKS       the private bytes and the heap bytes in use before and
//                      after TICKS refresh ticks of the control window
//   manifest KORVALDC COUNT RUNS
//                      korvaldc apply of COUNT unchanged own-process services
//                      against korvaldc export of the same, RUNS times each
// Every figure goes to stdout as "name value" lines, in milliseconds or bytes.
#include <windows.h>
#include <aclapi.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "control/ServiceControlDlg.h"
#include "dependencies/DependenciesDlg.h"
#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "properties/PropertiesDlg.h"
#include "services/scm/ServiceConfig.h"
#include "services/audit/Audit.h"
#include "listbox/ServiceListBox.h"
#include "services/scm/ScmQueries.h"

namespace
{
const char kPrefix[] = "KvBench_";

double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One service in twenty: 5 own-process, 3 shared-process, 7 kernel drivers,
// 4 file-system drivers, 1 disabled service.
void ServiceMix(int i, DWORD* type, DWORD* start)
{
    static const DWORD types[20] = {0x10, 0x10, 0x10, 0x10, 0x10, 0x20, 0x20, 0x20, 1, 1,
                                    1,    1,    1,    1,    1,    2,    2,    2,    2, 0x10};
    *type = types[i % 20];
    *start = (i % 20 == 19) ? SERVICE_DISABLED : SERVICE_DEMAND_START;
}

int Populate(int wanted)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return 1;
    for (int i = 0; i < wanted; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "%s%04d", kPrefix, i);
        DWORD type, start;
        ServiceMix(i, &type, &start);
        const char* path = (type == 1 || type == 2) ? "C:\\windows\\system32\\drivers\\null.sys"
                                                    : "C:\\windows\\system32\\svchost.exe";
        SC_HANDLE service = ::CreateServiceA(scm, name, name, SERVICE_ALL_ACCESS, type, start, SERVICE_ERROR_IGNORE,
                                             path, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (service)
            ::CloseServiceHandle(service);
        else if (::GetLastError() != ERROR_SERVICE_EXISTS)
            std::fprintf(stderr, "create %s failed: %lu\n", name, ::GetLastError());
    }
    ::CloseServiceHandle(scm);
    return 0;
}

int Depopulate()
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return 1;
    for (int i = 0; i < 100000; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "%s%04d", kPrefix, i);
        SC_HANDLE service = ::OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
        if (!service)
            break;
        ::DeleteService(service);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
    return 0;
}

std::string Upper(const char* text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Names of the kernel and file-system drivers, in one enumeration.
std::set<std::string> Drivers()
{
    std::set<std::string> drivers;
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    std::vector<BYTE> buffer(64 * 1024);
    DWORD needed = 0, returned = 0, resume = 0;
    BOOL done = FALSE;
    do {
        done = ::EnumServicesStatusExA(scm, SC_ENUM_PROCESS_INFO, SERVICE_DRIVER, SERVICE_STATE_ALL, buffer.data(),
                                       static_cast<DWORD>(buffer.size()), &needed, &returned, &resume, nullptr);
        const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSA*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i) {
            const DWORD type = entries[i].ServiceStatusProcess.dwServiceType;
            if (type == 1 || type == 2)
                drivers.insert(Upper(entries[i].lpServiceName));
        }
        if (!done && returned == 0)
            buffer.resize(buffer.size() * 2 > needed ? buffer.size() * 2 : needed);
    } while (!done && ::GetLastError() == ERROR_MORE_DATA);
    ::CloseServiceHandle(scm);
    return drivers;
}

// The floor: the registry enumeration and SCM calls of the list, with no box.
// With skipDrivers the drivers come from one enumeration and are not opened
// (what the program does); without it every subkey is opened and asked.
int BareLoop(bool skipDrivers)
{
    std::set<std::string> drivers;
    if (skipDrivers)
        drivers = Drivers();
    HKEY key = nullptr;
    DWORD disposition = 0;
    char emptyClass[] = "";
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, scm::kServicesKeyPath, 0, emptyClass, 0, KEY_ALL_ACCESS, nullptr, &key,
                          &disposition) != ERROR_SUCCESS)
        return -1;
    DWORD subKeys = 0, maxName = 0, maxClass = 0, maxValue = 0;
    ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxName, &maxClass, nullptr, &maxValue, nullptr,
                       nullptr, nullptr);
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE);
    int listed = 0;
    std::vector<BYTE> buffer(8192);
    for (DWORD i = 0; i < subKeys; ++i) {
        char name[256], keyClass[256];
        DWORD nameSize = sizeof(name), classSize = sizeof(keyClass);
        FILETIME written;
        if (::RegEnumKeyExA(key, i, name, &nameSize, nullptr, keyClass, &classSize, &written) != ERROR_SUCCESS)
            continue;
        if (drivers.count(Upper(name)))
            continue;
        SC_HANDLE service = ::OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
        if (!service)
            continue;
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
        DWORD needed = 0;
        const BOOL read = ::QueryServiceConfigA(service, config, static_cast<DWORD>(buffer.size()), &needed);
        ::CloseServiceHandle(service);
        if (read && config->dwStartType != SERVICE_DISABLED && config->dwServiceType != 1 && config->dwServiceType != 2)
            ++listed;
    }
    ::CloseServiceHandle(scm);
    ::RegCloseKey(key);
    return listed;
}

int Fill(int runs)
{
    SetMessageBoxHandler([](const CString& text, UINT) {
        std::fprintf(stderr, "unexpected message: %s\n", text.GetString());
        return IDOK;
    });
    HWND parent = ::CreateWindowExA(0, "STATIC", "bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND combo = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWN | WS_VSCROLL, 0, 0, 200, 200, parent,
                                   nullptr, nullptr, nullptr);
    // One warm-up of each, so that both start from the same caches.
    FillServiceList(combo);
    const int listed = BareLoop(true);
    BareLoop(false);
    for (int run = 0; run < runs; ++run) {
        double start = NowMs();
        FillServiceList(combo);
        std::printf("fill %.3f\n", NowMs() - start);
        start = NowMs();
        BareLoop(true);
        std::printf("floor %.3f\n", NowMs() - start);
        start = NowMs();
        BareLoop(false);
        std::printf("plainfloor %.3f\n", NowMs() - start);
    }
    std::printf("listed %d %ld\n", listed, static_cast<long>(::SendMessageA(combo, CB_GETCOUNT, 0, 0)));
    ::DestroyWindow(parent);
    return 0;
}

struct Found {
    DWORD pid;
    const char* title; // null: any message box of the process
    HWND hwnd;
};

BOOL CALLBACK FindWindowOf(HWND hwnd, LPARAM param)
{
    auto* found = reinterpret_cast<Found*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != found->pid || !::IsWindowVisible(hwnd))
        return TRUE;
    char text[256] = {};
    ::GetWindowTextA(hwnd, text, sizeof(text));
    char cls[64] = {};
    ::GetClassNameA(hwnd, cls, sizeof(cls));
    const bool match = found->title ? std::strcmp(text, found->title) == 0
                                    : (std::strcmp(cls, "#32770") == 0 && ::GetDlgItem(hwnd, 0xFFFF) != nullptr);
    if (!match)
        return TRUE;
    found->hwnd = hwnd;
    return FALSE;
}

HWND PollWindow(DWORD pid, const char* title, DWORD timeoutMs)
{
    const DWORD deadline = ::GetTickCount() + timeoutMs;
    while (::GetTickCount() < deadline) {
        Found found{pid, title, nullptr};
        ::EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(&found));
        if (found.hwnd)
            return found.hwnd;
        ::Sleep(1);
    }
    return nullptr;
}

// Start-up of one program: returns the milliseconds to its window, or -1.
double TimeStartup(const std::string& exe, const char* args, const char* title, SIZE_T* peak)
{
    std::string command = "\"" + exe + "\"" + (args ? std::string(" ") + args : std::string());
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    const double start = NowMs();
    if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    double elapsed = -1;
    HWND notice = PollWindow(pi.dwProcessId, nullptr, 60000);
    if (notice) {
        ::PostMessageA(notice, WM_COMMAND, IDOK, 0);
        if (PollWindow(pi.dwProcessId, title, 60000))
            elapsed = NowMs() - start;
    }
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (peak && ::GetProcessMemoryInfo(pi.hProcess, &counters, sizeof(counters)))
        *peak = counters.PeakWorkingSetSize;
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 10000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return elapsed;
}

int Startup(const std::string& korvald, int runs)
{
    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    for (int run = 0; run < runs; ++run) {
        SIZE_T peak = 0;
        const double app =
            TimeStartup(korvald, nullptr, "Windows NT Service Installer/Uninstaller/Controller................", &peak);
        std::printf("startup %.3f\n", app);
        std::printf("peak %lu\n", static_cast<unsigned long>(peak));
        SIZE_T floorPeak = 0;
        std::printf("startfloor %.3f\n", TimeStartup(self, "floorapp", "KvBench floor", &floorPeak));
        std::printf("peakfloor %lu\n", static_cast<unsigned long>(floorPeak));
    }
    return 0;
}

double ThreadCpuMs()
{
    FILETIME created, exited, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
               10000.0;
    };
    return ms(kernel) + ms(user);
}

// The audit's floor: list the services, read each one's configuration and
// the descriptors of its program and of the program's folder, nothing else.
int AuditFloor(const std::string& systemRoot)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    std::vector<BYTE> list(64 * 1024);
    std::vector<std::string> names;
    for (;;) {
        DWORD needed = 0, returned = 0, resume = 0;
        if (::EnumServicesStatusExA(scm, SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL,
                                    list.data(), static_cast<DWORD>(list.size()), &needed, &returned, &resume,
                                    nullptr)) {
            const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSA*>(list.data());
            for (DWORD i = 0; i < returned; ++i)
                names.push_back(entries[i].lpServiceName);
            break;
        }
        if (::GetLastError() != ERROR_MORE_DATA && ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        list.resize(std::max<size_t>(needed, list.size() * 2));
    }
    int read = 0;
    std::vector<BYTE> buffer(8 * 1024);
    for (const std::string& name : names) {
        SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_QUERY_CONFIG);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
        DWORD needed = 0;
        if (service && ::QueryServiceConfigA(service, config, static_cast<DWORD>(buffer.size()), &needed)) {
            std::string path = config->lpBinaryPathName ? config->lpBinaryPathName : "";
            if (!path.empty() && path[0] == '"')
                path = path.substr(1, path.find('"', 1) - 1);
            else if (config->dwServiceType & SERVICE_DRIVER)
                path = audit::DriverFilePath(path, systemRoot);
            else
                path = path.substr(0, path.find(' '));
            for (const std::string& object : {path, path.substr(0, path.find_last_of('\\'))}) {
                PSECURITY_DESCRIPTOR descriptor = nullptr;
                if (::GetNamedSecurityInfoA(object.c_str(), SE_FILE_OBJECT,
                                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                            nullptr, nullptr, &descriptor) == ERROR_SUCCESS)
                    ::LocalFree(descriptor);
            }
            ++read;
        }
        if (service)
            ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
    return read;
}

int Audit(int runs)
{
    char root[MAX_PATH] = {};
    ::GetSystemWindowsDirectoryA(root, MAX_PATH);
    audit::RunAudit(); // warm both up alike
    AuditFloor(root);
    for (int run = 0; run < runs; ++run) {
        double start = NowMs();
        const audit::Report report = audit::RunAudit();
        std::printf("audit %.3f\n", NowMs() - start);
        start = NowMs();
        const int read = AuditFloor(root);
        std::printf("auditfloor %.3f\n", NowMs() - start);
        std::printf("audited %d %d %zu\n", report.servicesRead, read, report.rows.size());
    }
    return 0;
}

int Windows(int runs)
{
    SetMessageBoxHandler([](const CString& text, UINT) {
        std::fprintf(stderr, "unexpected message: %s\n", text.GetString());
        return IDOK;
    });
    for (int run = 0; run < runs; ++run) {
        double opened = -1;
        const double start = NowMs();
        CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
            if (starting) {
                opened = NowMs() - start;
                dialog.EndDialog(IDCANCEL);
            }
        });
        CDependenciesDlg dependencies;
        dependencies.DoModal();
        std::printf("depsopen %.3f\n", opened);
    }

    // A service that runs in every prefix: the tick reads its status.
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE);
    SC_HANDLE service = ::OpenServiceA(scm, "PlugPlay", GENERIC_WRITE | SERVICE_ALL_ACCESS);
    if (!service) {
        std::fprintf(stderr, "no PlugPlay service: %lu\n", ::GetLastError());
        return 1;
    }
    const int ticks = 50;
    CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
        if (!starting)
            return;
        auto& control = static_cast<CServiceControlDlg&>(dialog);
        for (int run = 0; run < runs; ++run) {
            const double cpu = ThreadCpuMs();
            const double wall = NowMs();
            for (int i = 0; i < ticks; ++i)
                ::SendMessageA(control.m_hWnd, WM_TIMER, CServiceControlDlg::kRefreshTimer, 0);
            std::printf("tickcpu %.4f\n", (ThreadCpuMs() - cpu) / ticks);
            std::printf("tickwall %.4f\n", (NowMs() - wall) / ticks);
        }
        control.EndDialog(IDOK);
    });
    {
        CServiceControlDlg control;
        control.m_hSCManager = scm;
        control.m_hService = service;
        control.m_strServiceLabel = "PlugPlay";
        control.DoModal();
    }
    CDialog::SetModalHook(nullptr);
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
    return 0;
}

// Runs the command line to its end with its output dropped; its wall time in ms.
// A command's time with its standard output into `outputPath` (or NUL) and
// its exit code; -1 ms when it cannot start.
double TimeProcessTo(std::string command, const std::string& outputPath, DWORD* exitCode)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE nul = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE output = outputPath.empty() ? nul
                                       : ::CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                                       CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = output;
    startup.hStdError = nul;
    PROCESS_INFORMATION process = {};
    const double start = NowMs();
    double elapsed = -1;
    *exitCode = MAXDWORD;
    if (::CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                         &process)) {
        ::WaitForSingleObject(process.hProcess, 600000);
        elapsed = NowMs() - start;
        ::GetExitCodeProcess(process.hProcess, exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    if (output != nul)
        ::CloseHandle(output);
    ::CloseHandle(nul);
    return elapsed;
}

double TimeProcess(const std::string& command)
{
    DWORD exitCode = 0;
    return TimeProcessTo(command, std::string(), &exitCode);
}

// korvaldc's status and list against sc.exe's query of the same service, and
// against a bare program that makes the name box's calls (Wine's sc has no
// form that lists every service), each a process of its own.
int Cli(const std::string& korvaldc, const std::string& self, int runs)
{
    const std::string quoted = "\"" + korvaldc + "\"";
    for (int run = 0; run < runs; ++run) {
        std::printf("clistatus %.3f\n", TimeProcess(quoted + " status PlugPlay"));
        std::printf("scquery %.3f\n", TimeProcess("sc.exe query PlugPlay"));
        std::printf("clilist %.3f\n", TimeProcess(quoted + " list"));
        std::printf("listfloor %.3f\n", TimeProcess("\"" + self + "\" listfloor"));
    }
    return 0;
}

// korvaldc apply of a file whose COUNT own-process services are all as it
// says (every entry unchanged) against korvaldc export of the same services,
// which wrote that file. The services are made first and removed after.
int Manifest(const std::string& korvaldc, int count, int runs)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return 1;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "KvManifest%04d", i);
        names.push_back(name);
        SC_HANDLE service = ::CreateServiceA(
            scm, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
            "C:\\windows\\system32\\svchost.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
        if (service)
            ::CloseServiceHandle(service);
    }
    const std::string quoted = "\"" + korvaldc + "\"";
    std::string exportCommand = quoted + " export";
    for (const std::string& name : names)
        exportCommand += " " + name;
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    const std::string file = std::string(temp) + "kv-manifest-bench.json";
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        DWORD exported = 0, applied = 0;
        std::printf("export %.3f\n", TimeProcessTo(exportCommand, file, &exported));
        std::printf("apply %.3f\n", TimeProcessTo(quoted + " apply \"" + file + "\"", std::string(), &applied));
        if (exported != 0 || applied != 0) {
            std::fprintf(stderr, "export exited with %lu, apply with %lu\n", exported, applied);
            failed = 1;
        }
    }
    // A second apply changes nothing: its report must say so.
    DWORD checked = 0;
    const std::string report = std::string(temp) + "kv-manifest-bench-report.json";
    TimeProcessTo(quoted + " apply \"" + file + "\" --json", report, &checked);
    char head[64] = {};
    if (FILE* json = std::fopen(report.c_str(), "rb")) {
        std::fread(head, 1, sizeof(head) - 1, json);
        std::fclose(json);
    }
    if (checked != 0 || std::strstr(head, "\"changed\":false") == nullptr) {
        std::fprintf(stderr, "the second apply changed something or failed (%lu): %s\n", checked, head);
        failed = 1;
    }
    ::DeleteFileA(file.c_str());
    ::DeleteFileA(report.c_str());
    for (const std::string& name : names) {
        SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), DELETE);
        if (service) {
            ::DeleteService(service);
            ::CloseServiceHandle(service);
        }
    }
    ::CloseServiceHandle(scm);
    return failed;
}

// Bytes in use in every heap of the process (the C runtime's included).
unsigned long long HeapBytesInUse()
{
    std::vector<HANDLE> heaps(64);
    DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = ::GetProcessHeaps(count, heaps.data());
    }
    unsigned long long used = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        if (!::HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (::HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                used += entry.cbData;
        }
        ::HeapUnlock(heaps[i]);
    }
    return used;
}

// Committed private memory of the process, region by region (Wine leaves
// PrivateUsage of GetProcessMemoryInfo at zero).
unsigned long long PrivateBytes()
{
    unsigned long long committed = 0;
    MEMORY_BASIC_INFORMATION region = {};
    const char* address = nullptr;
    while (::VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            committed += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    return committed;
}

// The control window left open: a tick every two seconds for days must not
// make the program grow. The ticks come as fast as the window takes them.
int Memory(int ticks)
{
    SetMessageBoxHandler([](const CString& text, UINT) {
        std::fprintf(stderr, "unexpected message: %s\n", text.GetString());
        return IDOK;
    });
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE);
    SC_HANDLE service = ::OpenServiceA(scm, "PlugPlay", GENERIC_WRITE | SERVICE_ALL_ACCESS);
    if (!service) {
        std::fprintf(stderr, "no PlugPlay service: %lu\n", ::GetLastError());
        return 1;
    }
    CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
        if (!starting)
            return;
        auto& control = static_cast<CServiceControlDlg&>(dialog);
        const auto tick = [&] { ::SendMessageA(control.m_hWnd, WM_TIMER, CServiceControlDlg::kRefreshTimer, 0); };
        // Warm up: the first ticks fill caches that then stay.
        for (int i = 0; i < 100; ++i)
            tick();
        std::printf("privatebefore %llu\n", PrivateBytes());
        std::printf("heapbefore %llu\n", HeapBytesInUse());
        for (int i = 0; i < ticks; ++i)
            tick();
        std::printf("privateafter %llu\n", PrivateBytes());
        std::printf("heapafter %llu\n", HeapBytesInUse());
        control.EndDialog(IDOK);
    });
    {
        CServiceControlDlg control;
        control.m_hSCManager = scm;
        control.m_hService = service;
        control.m_strServiceLabel = "PlugPlay";
        control.DoModal();
    }
    CDialog::SetModalHook(nullptr);
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
    return 0;
}

// The calls the properties window makes while it opens, in a bare loop: the
// configuration and its four extended items, the dependents from every
// service's two dependency values, the state.
void PropertiesFloor(const char* name)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = ::OpenServiceA(scm, name, scm::kConfigReadAccess);
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    ::QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data()),
                          static_cast<DWORD>(buffer.size()), &needed);
    for (DWORD level : {SERVICE_CONFIG_DESCRIPTION, SERVICE_CONFIG_DELAYED_AUTO_START_INFO,
                        SERVICE_CONFIG_FAILURE_ACTIONS, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG})
        ::QueryServiceConfig2A(service, level, buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
    HKEY services = nullptr;
    ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, scm::kServicesKeyPath, 0, KEY_READ, &services);
    DWORD count = 0;
    ::RegQueryInfoKeyA(services, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr);
    for (DWORD i = 0; i < count; ++i) {
        char subKey[256];
        DWORD size = sizeof(subKey);
        if (::RegEnumKeyExA(services, i, subKey, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        HKEY key = nullptr;
        if (::RegOpenKeyExA(services, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            continue;
        for (const char* value : {"DependOnService", "DependOnGroup"}) {
            DWORD length = static_cast<DWORD>(buffer.size());
            ::RegQueryValueExA(key, value, nullptr, nullptr, buffer.data(), &length);
        }
        ::RegCloseKey(key);
    }
    ::RegCloseKey(services);
    SERVICE_STATUS status;
    ::QueryServiceStatus(service, &status);
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
}

// The properties window with its phases timed: the template made into windows
// (up to WM_INITDIALOG), its initialisation, and the configuration read within it.
class TimedPropertiesDlg : public CPropertiesDlg
{
  public:
    using CPropertiesDlg::CPropertiesDlg;
    BOOL OnInitDialog() override
    {
        initStart = NowMs();
        const BOOL result = CPropertiesDlg::OnInitDialog();
        initEnd = NowMs();
        return result;
    }
    double initStart = 0;
    double initEnd = 0;
    double readMs = 0;

  protected:
    DWORD ReadConfig(scm::ServiceConfig* config) override
    {
        const double start = NowMs();
        const DWORD error = CPropertiesDlg::ReadConfig(config);
        readMs += NowMs() - start;
        return error;
    }
};

INT_PTR CALLBACK FloorDialogProc(HWND, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        PropertiesFloor(reinterpret_cast<const char*>(lParam));
    return FALSE;
}

INT_PTR CALLBACK BareDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The window's fair floor: a bare dialog made from the same template whose
// initialisation makes the same calls.
double PropertiesFairFloor(const char* name)
{
    const double start = NowMs();
    HWND bare = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDD_PROPERTIES), nullptr, FloorDialogProc,
                                     reinterpret_cast<LPARAM>(name));
    const double elapsed = NowMs() - start;
    ::DestroyWindow(bare);
    return elapsed;
}

// Opens a modal dialog and ends it as soon as it starts; the time to that point.
double OpenModal(CDialog& dialog)
{
    double opened = -1;
    const double start = NowMs();
    CDialog::SetModalHook([&](CDialog& modal, bool starting) {
        if (starting) {
            opened = NowMs() - start;
            modal.EndDialog(IDCANCEL);
        }
    });
    dialog.DoModal();
    CDialog::SetModalHook(nullptr);
    return opened;
}

// Laying the window out as it does for any other service: the group's controls
// are hidden in the template already, so the buttons below move up into its
// room and the window is shortened.
double HideHostedGroup()
{
    HWND bare =
        ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDD_PROPERTIES), nullptr, BareDialogProc, 0);
    const double start = NowMs();
    RECT group{};
    ::GetWindowRect(::GetDlgItem(bare, IDC_HOSTED_GROUP), &group);
    RECT ok{};
    ::GetWindowRect(::GetDlgItem(bare, IDOK), &ok);
    const int dy = group.top - ok.top;
    for (int id : {IDOK, IDCANCEL, IDC_APPLY}) {
        HWND button = ::GetDlgItem(bare, id);
        RECT rect{};
        ::GetWindowRect(button, &rect);
        ::MapWindowPoints(nullptr, bare, reinterpret_cast<POINT*>(&rect), 2);
        ::SetWindowPos(button, nullptr, rect.left, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT window{};
    ::GetWindowRect(bare, &window);
    ::SetWindowPos(bare, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const double elapsed = NowMs() - start;
    ::DestroyWindow(bare);
    return elapsed;
}

int Properties(int runs)
{
    SetMessageBoxHandler([](const CString& text, UINT) {
        std::fprintf(stderr, "unexpected message: %s\n", text.GetString());
        return IDOK;
    });
    const char name[] = "PlugPlay";
    for (int run = 0; run < runs; ++run) {
        // The machine is shared: each run pairs the window with its floor, taken
        // first in every other run, and gives their ratio.
        double floor = run % 2 ? PropertiesFairFloor(name) : 0;
        double open = 0;
        {
            // As the command opens it: the SCM and the service, then the window.
            const double start = NowMs();
            SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
            SC_HANDLE service = ::OpenServiceA(scm, name, scm::kConfigReadAccess);
            TimedPropertiesDlg dialog(scm, service, name);
            open = OpenModal(dialog);
            std::printf("propsopen %.3f\n", open);
            std::printf("propsbuild %.3f\n", dialog.initStart - start);
            std::printf("propsinit %.3f\n", dialog.initEnd - dialog.initStart);
            std::printf("propsread %.3f\n", dialog.readMs);
            ::CloseServiceHandle(service);
            ::CloseServiceHandle(scm);
        }
        if (!(run % 2))
            floor = PropertiesFairFloor(name);
        std::printf("propsfloor %.3f\n", floor);
        std::printf("propsratio %.3f\n", open / floor);
        // The parts of the floor on their own: the calls, and the template made into windows.
        const double callsStart = NowMs();
        PropertiesFloor(name);
        std::printf("propscalls %.3f\n", NowMs() - callsStart);
        const double templateStart = NowMs();
        HWND bare =
            ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDD_PROPERTIES), nullptr, BareDialogProc, 0);
        ::DestroyWindow(bare);
        std::printf("propstemplate %.3f\n", NowMs() - templateStart);
        // What our dialog layer adds to the template: the lists' initial strings.
        CDialog plain(IDD_PROPERTIES);
        std::printf("propsplain %.3f\n", OpenModal(plain));
        std::printf("propshide %.3f\n", HideHostedGroup());
    }
    return 0;
}

int FloorApp()
{
    ::MessageBoxA(nullptr, "floor", "KvBench", MB_OK | MB_ICONEXCLAMATION);
    BareLoop(true);
    HWND window = ::CreateWindowExA(WS_EX_APPWINDOW, "STATIC", "KvBench floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 200, nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    while (window && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageA(&msg);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "populate" && argc > 2)
        return Populate(std::atoi(argv[2]));
    if (mode == "depopulate")
        return Depopulate();
    if (mode == "fill" && argc > 2)
        return Fill(std::atoi(argv[2]));
    if (mode == "startup" && argc > 3)
        return Startup(argv[2], std::atoi(argv[3]));
    if (mode == "properties" && argc > 2)
        return Properties(std::atoi(argv[2]));
    if (mode == "windows" && argc > 2)
        return Windows(std::atoi(argv[2]));
    if (mode == "memory" && argc > 2)
        return Memory(std::atoi(argv[2]));
    if (mode == "audit" && argc > 2)
        return Audit(std::atoi(argv[2]));
    if (mode == "floorapp")
        return FloorApp();
    if (mode == "cli" && argc > 3) {
        char self[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, self, MAX_PATH);
        return Cli(argv[2], self, std::atoi(argv[3]));
    }
    if (mode == "manifest" && argc > 4)
        return Manifest(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "listfloor")
        return BareLoop(true) < 0 ? 1 : 0;
    std::fprintf(stderr, "usage: korvald_bench populate N | depopulate | fill RUNS | startup EXE RUNS |"
                         " windows RUNS | memory TICKS | cli KORVALDC RUNS | manifest KORVALDC COUNT RUNS\n");
    return 2;
}
