// The service host under the prefix's real service manager: a service whose
// ImagePath is the built korvaldc.exe, with our fixture programs as what it runs.
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "platform/Faults.h"
#include "support/Files.h"
#include "services/hosting/HostedInstall.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/Preshutdown.h"

namespace
{

const DWORD kDeadline = 30000;

bool WaitFor(const std::function<bool()>& condition, DWORD timeout = kDeadline)
{
    const ULONGLONG end = ::GetTickCount64() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (::GetTickCount64() > end)
            return false;
        ::Sleep(50);
    }
}

bool FileExists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ProcessAlive(DWORD id)
{
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process)
        return false;
    const bool alive = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return alive;
}

void EndProcess(DWORD id)
{
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process)
        return;
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, kDeadline);
    ::CloseHandle(process);
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The number after `prefix` on the first line that begins with it; 0 when none.
DWORD NumberAfter(const std::string& text, const std::string& prefix)
{
    const size_t at = text.find(prefix);
    return at == std::string::npos ? 0 : strtoul(text.c_str() + at + prefix.size(), nullptr, 10);
}

// What a rotation run left, as the output's name part "out" and extension ".log" make them.
struct LogFiles {
    std::string current;
    std::vector<std::string> rotated; // file contents, oldest output first
    std::vector<std::string> names;   // their names, in the same order
};

// The numbered "line N" lines of kv_console, N from `first` to `last`, and
// nothing else.
std::string NumberedLines(DWORD first, DWORD last)
{
    std::string text;
    for (DWORD n = first; n <= last; ++n)
        text += "line " + std::to_string(n) + "\n";
    return text;
}

class HostServiceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        name = support::UniqueName("KvHosted");
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + name;
        ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
        events = folder + "\\events.log";
        output = folder + "\\out.log";
        scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(nullptr, scm);
    }

    void TearDown() override
    {
        if (service) {
            SERVICE_STATUS status;
            if (::ControlService(service, SERVICE_CONTROL_STOP, &status))
                WaitFor([&] { return State() == SERVICE_STOPPED; });
            ::DeleteService(service);
            ::CloseServiceHandle(service);
        }
        if (scm)
            ::CloseServiceHandle(scm);
        WIN32_FIND_DATAA found;
        HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                ::DeleteFileA((folder + "\\" + found.cFileName).c_str());
            while (::FindNextFileA(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryA(folder.c_str());
    }

    static std::string Fixture(const char* program) { return support::BinDir() + "\\" + program; }

    // Creates the hosted service and its Parameters key with Application and
    // the events file; `more` writes further values.
    void Install(
        const std::string& application, const std::string& parameters,
        const std::function<void(HKEY)>& more = [](HKEY) {})
    {
        const std::string imagePath = hosted::HostedImagePath(support::BinDir() + "\\korvaldc.exe");
        service = ::CreateServiceA(scm, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, imagePath.c_str(), nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, service);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(name).c_str(), 0,
                                                   nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        if (!application.empty())
            SetString(key, hosted::kApplication, application);
        SetString(key, hosted::kAppParameters, parameters);
        SetString(key, hosted::kKorvaldEventLog, events);
        more(key);
        ::RegCloseKey(key);
    }

    static void SetString(HKEY key, const char* value, const std::string& text)
    {
        ::RegSetValueExA(key, value, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
    }
    static void SetDword(HKEY key, const char* value, DWORD number)
    {
        ::RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
    // The default action, or with `code` the action for that exit code.
    static void SetExit(HKEY key, const char* action, const char* code = nullptr)
    {
        HKEY exitKey = nullptr;
        ::RegCreateKeyExA(key, hosted::kAppExit, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &exitKey, nullptr);
        ::RegSetValueExA(exitKey, code, 0, REG_SZ, reinterpret_cast<const BYTE*>(action),
                         static_cast<DWORD>(strlen(action) + 1));
        ::RegCloseKey(exitKey);
    }

    // A hook: the string value `action` under AppEvents\<event>.
    static void SetHook(HKEY key, const char* event, const char* action, const std::string& command)
    {
        HKEY hookKey = nullptr;
        ::RegCreateKeyExA(key, (std::string("AppEvents\\") + event).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &hookKey, nullptr);
        SetString(hookKey, action, command);
        ::RegCloseKey(hookKey);
    }
    // A hook that prints the variables it was given, one line each, and ends with 0.
    static std::string ProbeHook()
    {
        std::string command = "\"" + Fixture("kv_console.exe") + "\" --lines 0";
        for (const char* variable :
             {"NSSM_HOOK_VERSION", "NSSM_EVENT", "NSSM_ACTION", "NSSM_TRIGGER", "NSSM_SERVICE_NAME", "NSSM_START_COUNT",
              "NSSM_EXIT_COUNT", "NSSM_EXITCODE", "NSSM_APPLICATION_PID", "NSSM_DEADLINE", "NSSM_PID"})
            command += std::string(" --env ") + variable;
        return command;
    }

    bool Start(std::vector<const char*> arguments = {})
    {
        return ::StartServiceA(service, static_cast<DWORD>(arguments.size()),
                               arguments.empty() ? nullptr : arguments.data()) != FALSE;
    }
    SERVICE_STATUS_PROCESS Status()
    {
        SERVICE_STATUS_PROCESS status = {};
        DWORD needed = 0;
        ::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                               &needed);
        return status;
    }
    DWORD State() { return Status().dwCurrentState; }
    bool WaitState(DWORD state, DWORD timeout = kDeadline)
    {
        return WaitFor([&] { return State() == state; }, timeout);
    }
    bool WaitText(const std::string& path, const std::string& text, DWORD timeout = kDeadline)
    {
        return WaitFor([&] { return support::ReadFileBytes(path).find(text) != std::string::npos; }, timeout);
    }
    bool Stop()
    {
        SERVICE_STATUS status;
        return ::ControlService(service, SERVICE_CONTROL_STOP, &status) != FALSE;
    }
    std::string Events() { return support::ReadFileBytes(events); }

    // The live log and the rotated files of it in the folder (their names
    // checked), ordered by the first numbered line each holds.
    LogFiles Logs()
    {
        LogFiles logs;
        logs.current = support::ReadFileBytes(output);
        const std::regex rotatedName(R"(out-\d{8}T\d{6}\.\d{3}(-[1-9]\d*)?\.log)");
        std::vector<std::pair<DWORD, std::string>> found;
        WIN32_FIND_DATAA entry;
        HANDLE search = ::FindFirstFileA((folder + "\\out-*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                EXPECT_TRUE(std::regex_match(entry.cFileName, rotatedName)) << entry.cFileName;
                found.emplace_back(NumberAfter(support::ReadFileBytes(folder + "\\" + entry.cFileName), "line "),
                                   entry.cFileName);
            } while (::FindNextFileA(search, &entry));
            ::FindClose(search);
        }
        std::sort(found.begin(), found.end());
        for (const auto& file : found) {
            logs.names.push_back(file.second);
            logs.rotated.push_back(support::ReadFileBytes(folder + "\\" + file.second));
        }
        return logs;
    }

    static void WriteWholeFile(const std::string& path, const std::string& text)
    {
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
        DWORD written = 0;
        ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        ::CloseHandle(file);
    }

    std::string name, folder, events, output;
    SC_HANDLE scm = nullptr;
    SC_HANDLE service = nullptr;
};

TEST_F(HostServiceTest, RunsTheProgramWithItsSettingsAndCapturesItsOutput)
{
    Install(Fixture("kv_console.exe"), "--interval 50 --env KV_EXTRA --stderr", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetString(key, hosted::kAppStderr, output);
        SetString(key, hosted::kAppDirectory, folder);
        const char extra[] = "KV_EXTRA=from the host\0";
        ::RegSetValueExA(key, hosted::kAppEnvironmentExtra, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(extra),
                         sizeof extra);
    });
    // The control window's one start parameter; Wine puts the service name before it.
    ASSERT_TRUE(Start({"one start parameter"}));
    ASSERT_TRUE(WaitState(SERVICE_RUNNING));
    const SERVICE_STATUS_PROCESS running = Status();
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN),
              running.dwControlsAccepted)
        << "no pause";
    ASSERT_TRUE(WaitText(output, "err line 3\n"));

    const std::string text = support::ReadFileBytes(output);
    EXPECT_NE(std::string::npos, text.find("cwd " + folder + "\n")) << text;
    EXPECT_NE(std::string::npos, text.find("arg 5 [--stderr]\narg 6 [one start parameter]\n")) << text;
    EXPECT_NE(std::string::npos, text.find("env KV_EXTRA=from the host\n")) << text;
    EXPECT_NE(std::string::npos, text.find("line 2\n"));
    const DWORD program = NumberAfter(Events(), "as process ");
    EXPECT_NE(0u, program);
    EXPECT_TRUE(ProcessAlive(program));

    ASSERT_TRUE(Stop());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    EXPECT_EQ(static_cast<DWORD>(NO_ERROR), Status().dwWin32ExitCode);
    EXPECT_FALSE(ProcessAlive(program));
    const std::string log = Events();
    EXPECT_NE(std::string::npos, log.find(" started " + Fixture("kv_console.exe") + " as process ")) << log;
    EXPECT_NE(std::string::npos, log.find(" service stopped\r\n")) << log;
}

struct RotationRow {
    const char* what;
    DWORD files;  // AppRotateFiles
    DWORD online; // AppRotateOnline
    DWORD keep;   // KorvaldRotateKeep
    size_t kept;  // rotated files left; 0: every one made
};

TEST_F(HostServiceTest, RotatesTheOutputPastItsSizeBetweenLines)
{
    const RotationRow rows[] = {
        // Any value but 0 is "on", as NSSM reads it; a count Korvald stored
        // before keeps no copies: only KorvaldRotateKeep removes any.
        {"a count of copies is on, and keeps every file", 2, 1, 0, 0},
        {"rotation on, online, every file kept", 1, 1, 0, 0},
        {"rotation on, online, three kept", 1, 1, 3, 3},
    };
    const DWORD lines = 600; // about 5.3 KB: five rotations at 1000 bytes
    for (const RotationRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Install(Fixture("kv_console.exe"), "--lines " + std::to_string(lines) + " --interval 0", [&](HKEY key) {
            SetString(key, hosted::kAppStdout, output);
            SetDword(key, hosted::kAppRotateBytes, 1000);
            SetDword(key, hosted::kAppRotateFiles, row.files);
            SetDword(key, hosted::kAppRotateOnline, row.online);
            SetDword(key, hosted::kKorvaldRotateKeep, row.keep);
            SetExit(key, "Exit");
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
        const LogFiles logs = Logs();
        if (row.kept)
            EXPECT_EQ(row.kept, logs.rotated.size()) << "only so many rotated files are kept";
        else
            EXPECT_GE(logs.rotated.size(), 5u);
        std::vector<const std::string*> files = {&logs.current};
        for (const std::string& rotated : logs.rotated)
            files.push_back(&rotated);
        for (const std::string* file : files) {
            EXPECT_LE(file->size(), 1000u);
            EXPECT_FALSE(file->empty());
            EXPECT_EQ('\n', file->back()) << "whole lines";
        }
        EXPECT_NE(std::string::npos, logs.current.find(NumberedLines(lines, lines)));
        // Each file ends where the next begins: no line lost or repeated.
        std::string all;
        for (const std::string& rotated : logs.rotated)
            all += rotated;
        all += logs.current;
        // What the program printed before its numbered lines is left out.
        const size_t numbered = all.find("line ");
        ASSERT_NE(std::string::npos, numbered);
        const DWORD first = row.kept ? NumberAfter(all, "line ") : 1;
        EXPECT_EQ(NumberedLines(first, lines), all.substr(numbered));
    }
}

TEST_F(HostServiceTest, RestartsAShortRunWithAGrowingDelay)
{
    Install(Fixture("kv_exit3.exe"), "", [&](HKEY key) { SetString(key, hosted::kAppStdout, output); });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitText(events, "restarting in 2000 ms (throttled)"));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), State()) << "the service runs on between runs";
    const std::string log = Events();
    const size_t first = log.find("restarting in 500 ms (throttled)");
    const size_t second = log.find("restarting in 1000 ms (throttled)");
    EXPECT_NE(std::string::npos, first) << log;
    EXPECT_LT(first, second);
    EXPECT_NE(std::string::npos, log.find(" exited with code 3 after ")) << log;
    EXPECT_GE(support::ReadFileBytes(output).size(), 3 * strlen("exiting\n")) << "every run appends";
    ASSERT_TRUE(Stop());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
}

// The AppExit key's value named by the exit code wins over its default.
TEST_F(HostServiceTest, AnExitCodeOfItsOwnTakesItsOwnAction)
{
    Install(Fixture("kv_exit3.exe"), "", [&](HKEY key) {
        SetExit(key, "Restart");
        SetExit(key, "Ignore", "4");
        SetExit(key, "Exit", "3");
        SetExit(key, "Sometimes", "5");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return State() == SERVICE_STOPPED && Status().dwServiceSpecificExitCode == 3; }));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR), Status().dwWin32ExitCode);
    const std::string log = Events();
    EXPECT_EQ(std::string::npos, log.find("restarting")) << log;
    EXPECT_NE(
        std::string::npos,
        log.find("AppExit\\5 \"Sometimes\" is not Restart, Ignore or Exit; the default action is used for code 5"))
        << log;
}

TEST_F(HostServiceTest, RestartsAfterTheDelayWhenNotThrottled)
{
    Install(Fixture("kv_exit3.exe"), "", [&](HKEY key) {
        SetDword(key, hosted::kAppRestartDelay, 300);
        SetDword(key, hosted::kAppThrottle, 0);
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = Events();
        return log.find("restarting in 300 ms\r\n") != log.rfind("restarting in 300 ms\r\n");
    }));
    EXPECT_EQ(std::string::npos, Events().find("throttled"));
}

TEST_F(HostServiceTest, IgnoreKeepsTheServiceRunningAndExitStopsItWithTheCode)
{
    Install(Fixture("kv_exit3.exe"), "", [&](HKEY key) { SetExit(key, "ignore"); });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitText(events, "exit action Ignore"));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), State());
    EXPECT_EQ(std::string::npos, Events().find("restarting"));
    ASSERT_TRUE(Stop());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    EXPECT_EQ(static_cast<DWORD>(NO_ERROR), Status().dwWin32ExitCode);

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(name).c_str(), 0, KEY_ALL_ACCESS, &key));
    SetExit(key, "Exit");
    ::RegCloseKey(key);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return State() == SERVICE_STOPPED && Status().dwServiceSpecificExitCode == 3; }));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR), Status().dwWin32ExitCode);
}

struct StopRow {
    const char* what;
    const char* program;
    const char* parameters;
    const char* ready;             // in the output once it runs
    const char* lastStep;          // the last stop step in the events
    const char* said;              // in the output after the stop ("" for nothing)
    DWORD skip = 0;                // AppStopMethodSkip
    DWORD killTree = 1;            // AppKillProcessTree
    const char* lastStepSays = ""; // also in the last stop step's line
    const char* notSaid = "";      // a step the events must not name
    bool programLives = false;     // left running by the stop
    bool childLives = false;
};

TEST_F(HostServiceTest, EveryStopPathEndsTheProgramAndItsChildren)
{
    const StopRow rows[] = {
        {"Ctrl+C", "kv_console.exe", "--interval 50", "line 2\n", "stop: Ctrl+C sent", "ctrl-c\n"},
        // Wine counts the thread's hidden IME window among the top-level ones.
        {"WM_CLOSE", "kv_window.exe", "", "window\n", "stop: WM_CLOSE posted to ", "closed\n"},
        {"WM_QUIT", "kv_stubborn.exe", "--message-loop", "running", "stop: WM_QUIT posted to", "quit\n"},
        {"job terminated", "kv_stubborn.exe", "", "running", "stop: job terminated", ""},
        // Ctrl+C ends the parent; its child, which ignores it, is what the later
        // steps reach (it has a thread but no message loop), and goes with the job.
        {"child of the program", "kv_parent.exe", "", "child ", "stop: job terminated, ending what process ", ""},
        {"console step skipped", "kv_console.exe", "--interval 50", "line 2\n", "stop: job terminated", "",
         hosted::kSkipConsole, 1, "", "Ctrl+C"},
        {"only the terminate step", "kv_stubborn.exe", "--message-loop", "running", "stop: job terminated", "",
         hosted::kSkipConsole | hosted::kSkipWindow | hosted::kSkipThreads, 1, "", "WM_QUIT"},
        {"terminate skipped", "kv_stubborn.exe", "", "running", "stop: process ", "", hosted::kSkipTerminate, 1,
         " left running (terminate is skipped)", "job terminated", true},
        // A launcher ends at Ctrl+C at once; its child takes 500 ms to flush
        // and end, within the step's time, which waits for the job to empty.
        {"a launcher's child flushing", "kv_parent.exe", "kv_console.exe --linger 500 --interval 50", "line 2\n",
         "stop: Ctrl+C sent", "ctrl-c\n"},
        {"tree not killed", "kv_parent.exe", "", "child ", "stop: Ctrl+C sent", "", 0, 0, "", "", false, true},
        {"tree not killed, program terminated", "kv_stubborn.exe", "", "running", "stop: process ", "", 0, 0,
         " terminated, its children left running", "job terminated"},
    };
    for (const StopRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Install(Fixture(row.program), row.parameters, [&](HKEY key) {
            SetString(key, hosted::kAppStdout, output);
            SetDword(key, hosted::kAppStopMethodTimeout, 1000);
            SetDword(key, hosted::kAppStopMethodSkip, row.skip);
            SetDword(key, hosted::kAppKillProcessTree, row.killTree);
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitText(output, row.ready));
        const DWORD program = NumberAfter(Events(), "as process ");
        const DWORD child = NumberAfter(support::ReadFileBytes(output), "child ");
        ASSERT_TRUE(Stop());
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
        const std::string log = Events();
        const size_t last = log.rfind(" stop: ");
        ASSERT_NE(std::string::npos, last) << log;
        EXPECT_EQ(log.find(row.lastStep), last + 1) << log;
        const std::string lastLine = log.substr(last, log.find('\n', last) - last);
        EXPECT_NE(std::string::npos, lastLine.find(row.lastStepSays)) << lastLine;
        if (*row.notSaid) {
            EXPECT_EQ(std::string::npos, log.find(row.notSaid)) << log;
        }
        if (*row.said) {
            EXPECT_NE(std::string::npos, support::ReadFileBytes(output).find(row.said));
        }
        if (row.programLives) {
            EXPECT_TRUE(ProcessAlive(program)) << "left running by the stop";
            EXPECT_EQ(std::string::npos, log.find(" ended with code ")) << log;
            EndProcess(program);
        } else {
            EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(program); }, 5000));
        }
        if (child && row.childLives) {
            EXPECT_TRUE(ProcessAlive(child)) << "the child outlives the stop";
            EndProcess(child);
        } else if (child) {
            EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(child); }, 5000)) << "the child is ended with it";
        }
    }
}

// A child started out of the job, as it asked, leaves it: the stop, which
// ends the program and its tree, leaves that child running.
TEST_F(HostServiceTest, AChildThatBreaksAwayOutlivesTheService)
{
    Install(Fixture("kv_parent.exe"), "--breakaway", [&](HKEY key) { SetString(key, hosted::kAppStdout, output); });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitText(output, "child "));
    const std::string said = support::ReadFileBytes(output);
    ASSERT_EQ(std::string::npos, said.find("child refused")) << said;
    const DWORD child = NumberAfter(said, "child ");
    ASSERT_NE(0u, child);
    ASSERT_TRUE(Stop());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    EXPECT_TRUE(ProcessAlive(child)) << Events();
    EndProcess(child);
}

TEST_F(HostServiceTest, AKilledHostEndsTheWholeTree)
{
    Install(Fixture("kv_parent.exe"), "", [&](HKEY key) { SetString(key, hosted::kAppStdout, output); });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitText(output, "child "));
    const DWORD program = NumberAfter(Events(), "as process ");
    const DWORD child = NumberAfter(support::ReadFileBytes(output), "child ");
    HANDLE hostProcess = ::OpenProcess(PROCESS_TERMINATE, FALSE, Status().dwProcessId);
    ASSERT_NE(nullptr, hostProcess);
    ASSERT_TRUE(::TerminateProcess(hostProcess, 9));
    ::CloseHandle(hostProcess);
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(program); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(child); }, 10000));
    // Windows marks the service stopped when its process dies; Wine's service
    // manager goes on reporting it running (and the stop control then fails).
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), State());
}

struct BadRow {
    const char* what;
    std::string application; // empty: no Application value
    std::string directory;   // empty: not set
    DWORD exitCode;
    const char* said;
};

TEST_F(HostServiceTest, BadSettingsFailTheStartWithTheirCode)
{
    const std::string missingFolder = "C:\\korvald-no-such-folder";
    const BadRow rows[] = {
        {"no Application", "", "", ERROR_FILE_NOT_FOUND, "cannot start: Application is not set (error 2)"},
        {"no such program", support::BinDir() + "\\kv_no_such.exe", "", ERROR_FILE_NOT_FOUND, "cannot be found"},
        {"program in no such folder", missingFolder + "\\prog.exe", "", ERROR_PATH_NOT_FOUND, "cannot be found"},
        {"no such working folder", Fixture("kv_console.exe"), missingFolder, ERROR_DIRECTORY, "does not exist"},
    };
    for (const BadRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Install(row.application, "", [&](HKEY key) {
            if (!row.directory.empty())
                SetString(key, hosted::kAppDirectory, row.directory);
        });
        Start();
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
        EXPECT_EQ(row.exitCode, Status().dwWin32ExitCode);
        const std::string log = Events();
        EXPECT_NE(std::string::npos, log.find(row.said)) << log;
        EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << "one event line: " << log;
    }
}

TEST_F(HostServiceTest, ABatchFileRunsUnderTheCommandInterpreter)
{
    const std::string batch = folder + "\\run me.cmd";
    HANDLE file = ::CreateFileA(batch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const char script[] = "@echo batch ran with %1\r\n";
    DWORD written = 0;
    ::WriteFile(file, script, sizeof script - 1, &written, nullptr);
    ::CloseHandle(file);
    // As the hosted install writes it for a batch file.
    Install("%ComSpec%", "/c \"" + batch + "\" first", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetString(key, hosted::kAppDirectory, folder);
        SetExit(key, "Exit");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    EXPECT_EQ(static_cast<DWORD>(NO_ERROR), Status().dwWin32ExitCode);
    EXPECT_NE(std::string::npos, support::ReadFileBytes(output).find("batch ran with first"))
        << support::ReadFileBytes(output);
    EXPECT_NE(std::string::npos, Events().find("\\cmd.exe as process ")) << Events();
}

TEST_F(HostServiceTest, NoParametersKeyFailsTheStartWithItsCode)
{
    Install("", "");
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(name).c_str()));
    Start();
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), Status().dwWin32ExitCode);
}

TEST_F(HostServiceTest, WrongValuesAreReportedAndTheirDefaultsUsed)
{
    const std::string huge(100000, 'x');
    Install(Fixture("kv_console.exe"), "--interval 50", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetString(key, hosted::kAppThrottle, "not a number");
        SetExit(key, "Explode");
        SetString(key, hosted::kAppEnvironmentExtra, huge);
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitText(output, "line 2\n"));
    const std::string log = Events();
    EXPECT_NE(std::string::npos, log.find("setting: AppThrottle is not a DWORD value; the default 1500 is used"))
        << log;
    EXPECT_NE(std::string::npos, log.find("setting: AppExit \"Explode\" is not Restart, Ignore or Exit")) << log;
}

TEST_F(HostServiceTest, TheHostOutlivesItsOwnCtrlCAcrossManyStops)
{
    // No wait after Ctrl+C: the host leaves the program's console while the
    // event may still be on its way to the host itself.
    Install(Fixture("kv_console.exe"), "--interval 20", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetDword(key, hosted::kAppStopMethodConsole, 0);
    });
    for (size_t run = 1; run <= 6; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitFor([&] { return CountOf(support::ReadFileBytes(output), "line 2\n") == run; }));
        const DWORD hostProcess = Status().dwProcessId;
        ASSERT_TRUE(Stop());
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
        EXPECT_EQ(static_cast<DWORD>(NO_ERROR), Status().dwWin32ExitCode);
        const std::string log = Events();
        EXPECT_EQ(run, CountOf(log, " stop: Ctrl+C sent to process ")) << log;
        EXPECT_EQ(run, CountOf(log, " service stopped\r\n")) << log;
        EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(hostProcess); }));
    }
}

struct WaitRow {
    const char* what;
    DWORD consoleWait; // AppStopMethodConsole
    DWORD hint;        // the wait hint while Ctrl+C has not ended the program
    const char* said;  // a setting line ("" for none)
};

TEST_F(HostServiceTest, EachStepWaitsItsOwnTimeUpToTheLongestAllowed)
{
    const WaitRow rows[] = {
        {"its own time", 20000, 25000, ""},
        {"capped", 4000000, 305000,
         "setting: AppStopMethodConsole 4000000 ms is above the longest wait of a stop step; 300000 is used"},
        // A time near the largest number: the hint saturates rather than wraps.
        {"near the end of the range", 0xFFFFFFF0, 305000, "AppStopMethodConsole 4294967280 ms is above"},
    };
    for (const WaitRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Install(Fixture("kv_stubborn.exe"), "", [&](HKEY key) {
            SetString(key, hosted::kAppStdout, output);
            SetDword(key, hosted::kAppStopMethodConsole, row.consoleWait);
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitText(output, "running"));
        const DWORD program = NumberAfter(Events(), "as process ");
        ASSERT_TRUE(Stop());
        ASSERT_TRUE(WaitText(events, "stop: Ctrl+C sent"));
        // The program ignores Ctrl+C: the host is in the console step's wait.
        const SERVICE_STATUS_PROCESS pending = Status();
        EXPECT_EQ(static_cast<DWORD>(SERVICE_STOP_PENDING), pending.dwCurrentState);
        EXPECT_EQ(row.hint, pending.dwWaitHint);
        EndProcess(program);
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
        if (*row.said) {
            EXPECT_NE(std::string::npos, Events().find(row.said)) << Events();
        }
    }
}

struct PreshutdownRow {
    const char* what;
    DWORD before; // set before the start; 0: the service manager's own
    DWORD consoleWait, windowWait, threadsWait;
    DWORD after;
    const char* warned; // in the events; empty: no word of the preshutdown time
};

// The host only reads the time (a service running as anything but
// LocalSystem may not change its own configuration) and says when it is short.
TEST_F(HostServiceTest, TheHostLeavesThePreshutdownTimeAndSaysWhenItIsShort)
{
    const PreshutdownRow rows[] = {
        // Wine gives every service 180 s (the time Windows documents), which
        // covers a short ladder.
        {"a short ladder", 0, 1000, 2000, 3000, 180000, ""},
        // The three steps, the terminate wait and the margin: 200 s.
        {"a long ladder", 0, 100000, 50000, 40000, 180000,
         "the preshutdown time, 180000 ms, is shorter than the 200000 ms the stop steps need"},
        {"an administrator's longer time", 600000, 100000, 50000, 40000, 600000, ""},
    };
    for (const PreshutdownRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Install(Fixture("kv_console.exe"), "--interval 50", [&](HKEY key) {
            SetDword(key, hosted::kAppStopMethodConsole, row.consoleWait);
            SetDword(key, hosted::kAppStopMethodWindow, row.windowWait);
            SetDword(key, hosted::kAppStopMethodThreads, row.threadsWait);
        });
        if (row.before) {
            SERVICE_PRESHUTDOWN_INFO longer = {row.before};
            ASSERT_TRUE(::ChangeServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, &longer));
        }
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitState(SERVICE_RUNNING));
        SERVICE_PRESHUTDOWN_INFO info = {};
        DWORD needed = 0;
        ASSERT_TRUE(::QueryServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, reinterpret_cast<BYTE*>(&info),
                                           sizeof info, &needed));
        EXPECT_EQ(row.after, info.dwPreshutdownTimeout);
        if (*row.warned)
            EXPECT_NE(std::string::npos, Events().find(row.warned)) << Events();
        else
            EXPECT_EQ(std::string::npos, Events().find("preshutdown")) << Events();
    }
}

// Where the service is made or changed: raised to what the stop steps need
// when shorter, opening the service for change config only then.
TEST_F(HostServiceTest, ThePreshutdownTimeIsRaisedWhenShortAndLeftWhenLonger)
{
    const PreshutdownRow rows[] = {
        {"Wine's 180 s covers the default steps", 0, 1500, 1500, 1500, 180000, ""},
        {"Windows 10's 10 s does not", 10000, 1500, 1500, 1500, 1500 * 3 + 5000 + 5000, ""},
        {"a long ladder", 0, 100000, 50000, 40000, 200000, ""},
        {"an administrator's longer time", 600000, 100000, 50000, 40000, 600000, ""},
    };
    for (const PreshutdownRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Install(Fixture("kv_console.exe"), "", [&](HKEY key) {
            SetDword(key, hosted::kAppStopMethodConsole, row.consoleWait);
            SetDword(key, hosted::kAppStopMethodWindow, row.windowWait);
            SetDword(key, hosted::kAppStopMethodThreads, row.threadsWait);
        });
        SERVICE_PRESHUTDOWN_INFO info = {};
        DWORD needed = 0;
        ASSERT_TRUE(::QueryServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, reinterpret_cast<BYTE*>(&info),
                                           sizeof info, &needed));
        if (row.before) {
            info.dwPreshutdownTimeout = row.before;
            ASSERT_TRUE(::ChangeServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, &info));
        }
        const bool writes = info.dwPreshutdownTimeout != row.after;
        platform::ResetHandleRights();
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), hosted::RaisePreshutdownWhenShort(name));
        ASSERT_TRUE(::QueryServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, reinterpret_cast<BYTE*>(&info),
                                           sizeof info, &needed));
        EXPECT_EQ(row.after, info.dwPreshutdownTimeout);
        bool changer = false;
        for (const platform::HandleRights& handle : platform::HandleRightsRecord())
            changer = changer || (handle.asked & SERVICE_CHANGE_CONFIG);
        EXPECT_EQ(writes, changer);
    }
}

struct ProcessRow {
    const char* what;
    std::function<void(HKEY)> values;
    std::vector<std::string> said;   // in the output
    std::vector<std::string> warned; // in the events
};

TEST_F(HostServiceTest, TheProgramRunsWithItsPriorityProcessorsEnvironmentAndConsole)
{
    DWORD_PTR own = 0, machine = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &own, &machine));
    const std::string all = "affinity " + std::to_string(static_cast<unsigned long long>(machine)) + "\n";
    const ProcessRow rows[] = {
        {"defaults", [](HKEY) {}, {"priority 32\n", all, "console yes\n", "env KV_ONLY=(unset)\n"}, {}},
        {"set",
         [](HKEY key) {
             SetDword(key, hosted::kAppPriority, BELOW_NORMAL_PRIORITY_CLASS);
             ::RegSetValueExA(key, hosted::kAppAffinity, 0, REG_SZ, reinterpret_cast<const BYTE*>("0"), 2);
             SetDword(key, hosted::kAppNoConsole, 1);
             const char environment[] = "KV_ONLY=replaced\0KV_MORE=base\0";
             ::RegSetValueExA(key, hosted::kAppEnvironment, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(environment),
                              sizeof environment);
             const char extra[] = "KV_MORE=on top\0";
             ::RegSetValueExA(key, hosted::kAppEnvironmentExtra, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(extra),
                              sizeof extra);
         },
         // AppNoConsole 1 too: the program has a console of its own, for the Ctrl+C step.
         {"priority 16384\n", "affinity 1\n", "console yes\n", "env KV_ONLY=replaced\n", "env KV_MORE=on top\n",
          "env PATH=(unset)\n"},
         {}},
        {"unusable",
         [](HKEY key) {
             SetDword(key, hosted::kAppPriority, 12345);
             ::RegSetValueExA(key, hosted::kAppAffinity, 0, REG_SZ, reinterpret_cast<const BYTE*>("63"), 3);
         },
         {"priority 32\n", all},
         {"setting: AppPriority 12345 is not a priority class; normal is used",
          "setting: AppAffinity 63 names no processor this machine has"}},
    };
    for (const ProcessRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Install(Fixture("kv_probe.exe"), "KV_ONLY KV_MORE PATH", [&](HKEY key) {
            SetString(key, hosted::kAppStdout, output);
            row.values(key);
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitText(output, "probed\n"));
        const std::string text = support::ReadFileBytes(output);
        for (const std::string& line : row.said)
            EXPECT_NE(std::string::npos, text.find(line)) << line << " in " << text;
        const std::string log = Events();
        for (const std::string& line : row.warned)
            EXPECT_NE(std::string::npos, log.find(line)) << line << " in " << log;
        ASSERT_TRUE(Stop());
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    }
}

struct BatchRow {
    const char* what;
    bool throughInterpreter; // Application %ComSpec%, the file after /c
};

TEST_F(HostServiceTest, ABatchFileGetsItsPathArgumentsAndStartParametersIntact)
{
    const BatchRow rows[] = {{"the batch file as the program", false}, {"as a hosted install writes it", true}};
    for (const BatchRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        // A folder name cmd would act on unless the whole path stays quoted.
        const std::string batchFolder = folder + "\\a (x86) & b";
        const std::string batch = batchFolder + "\\run.cmd";
        ASSERT_TRUE(::CreateDirectoryA(batchFolder.c_str(), nullptr));
        HANDLE file = ::CreateFileA(batch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        const char script[] = "@echo args [%~1] [%~2] [%~3] [%~4]\r\n";
        DWORD written = 0;
        ::WriteFile(file, script, sizeof script - 1, &written, nullptr);
        ::CloseHandle(file);
        const std::string arguments = "\"first arg\" second";
        Install(row.throughInterpreter ? "%ComSpec%" : batch,
                row.throughInterpreter ? "/c \"" + batch + "\" " + arguments : arguments, [&](HKEY key) {
                    SetString(key, hosted::kAppStdout, output);
                    SetExit(key, "Exit");
                });
        ASSERT_TRUE(Start({"start param", "x"}));
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
        EXPECT_EQ(static_cast<DWORD>(NO_ERROR), Status().dwWin32ExitCode) << Events();
        EXPECT_NE(std::string::npos, support::ReadFileBytes(output).find("args [first arg] [second] [start param] [x]"))
            << support::ReadFileBytes(output) << Events();
        ::DeleteFileA(batch.c_str());
        ::RemoveDirectoryA(batchFolder.c_str());
    }
}

TEST_F(HostServiceTest, SuicideEndsTheHostWithoutStoppingTheService)
{
    Install(Fixture("kv_exit3.exe"), "", [&](HKEY key) { SetExit(key, "Suicide"); });
    ASSERT_TRUE(Start());
    DWORD hostProcess = 0;
    ASSERT_TRUE(WaitFor([&] { return (hostProcess = Status().dwProcessId) != 0 || State() == SERVICE_STOPPED; }));
    ASSERT_TRUE(WaitText(events, "exit action Suicide: the host ends without stopping the service"));
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(hostProcess); }));
    // Windows marks the service stopped when its process ends without saying
    // so, counts a failure and takes its recovery actions; Wine's service
    // manager goes on reporting it running (and has no recovery actions).
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), State());
    const std::string log = Events();
    EXPECT_EQ(std::string::npos, log.find("service stopped")) << log;
    EXPECT_EQ(std::string::npos, log.find("restarting")) << log;
}

// Suicide after exit code 0 is a clean end: the service stops with 0, and
// neither a restart nor a crash follows.
TEST_F(HostServiceTest, SuicideAfterACleanEndStopsTheService)
{
    Install(Fixture("kv_console.exe"), "--lines 2 --interval 50", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetExit(key, "Suicide");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    const SERVICE_STATUS_PROCESS status = Status();
    EXPECT_EQ(static_cast<DWORD>(NO_ERROR), status.dwWin32ExitCode);
    EXPECT_EQ(0u, status.dwServiceSpecificExitCode);
    const std::string log = Events();
    EXPECT_NE(std::string::npos, log.find("exit action Suicide: the program ended cleanly, so the service stops"))
        << log;
    EXPECT_EQ(std::string::npos, log.find("restarting")) << log;
}

// Each hook runs at its point with NSSM's variables, its output in the event
// lines, in turn with the service's own steps.
TEST_F(HostServiceTest, HooksRunAtTheirPointsWithNssmsVariables)
{
    Install(Fixture("kv_console.exe"), "--interval 50", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        for (const auto& hook : {std::make_pair("Start", "Pre"), std::make_pair("Start", "Post"),
                                 std::make_pair("Stop", "Pre"), std::make_pair("Exit", "Post")})
            SetHook(key, hook.first, hook.second, ProbeHook());
        SetHook(key, "Power", "Resume", ProbeHook());
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitText(events, "hook Start/Post: exited with code 0"));
    // A power hook makes the service take power events.
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ACCEPT_POWEREVENT), Status().dwControlsAccepted & SERVICE_ACCEPT_POWEREVENT);
    const DWORD program = NumberAfter(Events(), "as process ");
    const DWORD host = Status().dwProcessId;
    ASSERT_TRUE(Stop());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    const std::string log = Events();
    // In this order, each after the one before.
    const std::vector<std::string> lines = {
        "hook Start/Pre: starting \"",
        "hook Start/Pre: env NSSM_HOOK_VERSION=1",
        "hook Start/Pre: env NSSM_EVENT=Start",
        "hook Start/Pre: env NSSM_ACTION=Pre",
        "hook Start/Pre: env NSSM_TRIGGER=START",
        "hook Start/Pre: env NSSM_SERVICE_NAME=" + name,
        "hook Start/Pre: env NSSM_START_COUNT=0",
        "hook Start/Pre: env NSSM_EXITCODE=\r\n",
        "hook Start/Pre: env NSSM_APPLICATION_PID=\r\n",
        "hook Start/Pre: env NSSM_DEADLINE=60000",
        "hook Start/Pre: env NSSM_PID=" + std::to_string(host),
        "hook Start/Pre: exited with code 0",
        "started ",
        "hook Start/Post: env NSSM_START_COUNT=1",
        "hook Start/Post: env NSSM_APPLICATION_PID=" + std::to_string(program),
        "hook Stop/Pre: env NSSM_TRIGGER=STOP",
        "hook Stop/Pre: env NSSM_APPLICATION_PID=" + std::to_string(program),
        "stop: Ctrl+C sent",
        "ended with code 0",
        "hook Exit/Post: env NSSM_EXIT_COUNT=1",
        "hook Exit/Post: env NSSM_EXITCODE=0",
        "service stopped",
    };
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << " after " << at << " in " << log;
        at = found + line.size();
    }
    EXPECT_EQ(std::string::npos, log.find("hook Power/")) << log;
}

// A Start/Pre hook's 99 cancels the start: the program never runs, and the
// service stops saying why.
TEST_F(HostServiceTest, AStartPreHookThatExitsWith99CancelsTheStart)
{
    Install(Fixture("kv_console.exe"), "--interval 50", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetHook(key, "Start", "Pre", "cmd.exe /c exit 99");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    const SERVICE_STATUS_PROCESS status = Status();
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR), status.dwWin32ExitCode);
    EXPECT_EQ(99u, status.dwServiceSpecificExitCode);
    const std::string log = Events();
    EXPECT_NE(std::string::npos, log.find("start cancelled: the Start/Pre hook exited with 99")) << log;
    EXPECT_EQ(std::string::npos, log.find(" started ")) << log;
    EXPECT_EQ(std::string::npos, support::ReadFileBytes(output).find("line 1"));
}

// The rotate control (128): with online rotation the file rotates at the next
// line, around the Rotate hooks, a Rotate/Pre 99 skipping it; without, the
// control is taken and nothing changes.
TEST_F(HostServiceTest, TheRotateControlRotatesAtTheNextLineAroundItsHooks)
{
    const struct {
        const char* what;
        DWORD online;
        const char* pre; // Rotate/Pre ("" for none)
        size_t rotated;
        const char* said;
    } rows[] = {
        {"online", 1, "", 1, "hook Rotate/Post: env NSSM_EVENT=Rotate"},
        {"skipped by its hook", 1, "cmd.exe /c exit 99", 0, "rotate: skipped, as the Rotate/Pre hook asked"},
        {"not online", 0, "", 0,
         "rotate: asked, but the output files rotate only while the program runs with "
         "AppRotateOnline on; nothing changes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Install(Fixture("kv_console.exe"), "--interval 50", [&](HKEY key) {
            SetString(key, hosted::kAppStdout, output);
            SetDword(key, hosted::kAppRotateFiles, 1);
            SetDword(key, hosted::kAppRotateOnline, row.online);
            SetHook(key, "Rotate", "Post", ProbeHook());
            if (*row.pre)
                SetHook(key, "Rotate", "Pre", row.pre);
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitText(output, "line 2\n"));
        SERVICE_STATUS status = {};
        ASSERT_TRUE(::ControlService(service, 128, &status)) << ::GetLastError();
        ASSERT_TRUE(WaitText(events, row.said)) << Events();
        ASSERT_TRUE(WaitText(output, "line 40\n"));
        const LogFiles logs = Logs();
        EXPECT_EQ(row.rotated, logs.rotated.size());
        if (row.rotated) {
            // Not a line lost or doubled across the two files.
            EXPECT_EQ(NumberedLines(1, NumberAfter(logs.current, "line ") - 1),
                      logs.rotated[0].substr(logs.rotated[0].find("line 1\n")));
        }
        ASSERT_TRUE(Stop());
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    }
}

// A hook still running at its deadline is ended with what it started, and
// the service goes on.
TEST_F(HostServiceTest, AHookPastItsDeadlineIsEndedAndTheServiceGoesOn)
{
    Install(Fixture("kv_console.exe"), "--interval 50", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetHook(key, "Start", "Post", "\"" + Fixture("kv_stubborn.exe") + "\"");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitText(events, "hook Start/Post: running "));
    const DWORD hook = NumberAfter(Events(), "hook Start/Post: running ");
    ASSERT_TRUE(WaitText(events,
                         "hook Start/Post: still running after 60000 ms; it was ended with all it started, and the "
                         "service goes on",
                         90000));
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(hook); }, 10000));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), State());
    ASSERT_TRUE(Stop());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
}

struct StartRotationRow {
    const char* what;
    DWORD files; // AppRotateFiles
    DWORD bytes; // AppRotateBytes
    bool rotated;
};

TEST_F(HostServiceTest, ALogDueAtTheStartIsMovedAsideWithItsTime)
{
    const StartRotationRow rows[] = {
        {"no bound: always", 1, 0, true},
        {"past the size", 1, 4, true},
        {"smaller than the size: appended to", 1, 1000, false},
        {"rotation off: appended to", 0, 0, false},
    };
    for (const StartRotationRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        WriteWholeFile(output, "line 1\n");
        // The other wrapper's name for it: the old file's last write time, UTC.
        FILETIME written = {};
        SYSTEMTIME time = {2024, 3, 0, 5, 6, 7, 8, 9};
        ASSERT_TRUE(::SystemTimeToFileTime(&time, &written));
        HANDLE file =
            ::CreateFileA(output.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &written));
        ::CloseHandle(file);
        Install(Fixture("kv_console.exe"), "--lines 2 --interval 0", [&](HKEY key) {
            SetString(key, hosted::kAppStdout, output);
            SetDword(key, hosted::kAppRotateFiles, row.files);
            SetDword(key, hosted::kAppRotateBytes, row.bytes);
            SetExit(key, "Exit");
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
        const LogFiles logs = Logs();
        if (row.rotated) {
            ASSERT_EQ(1u, logs.rotated.size());
            EXPECT_EQ("out-20240305T060708.009.log", logs.names[0]);
            EXPECT_EQ("line 1\n", logs.rotated[0]);
            EXPECT_EQ(0u, logs.current.find("cwd ")) << logs.current;
            EXPECT_NE(std::string::npos, logs.current.find(NumberedLines(1, 2))) << logs.current;
        } else {
            EXPECT_TRUE(logs.rotated.empty());
            EXPECT_EQ(0u, logs.current.find("line 1\ncwd ")) << logs.current;
        }
    }
}

TEST_F(HostServiceTest, OnlyTheLogsOwnRotatedFilesPastTheirDaysAreRemoved)
{
    // Written today, they would all stay; the names alone say how old they are.
    const std::vector<std::pair<std::string, bool>> files = {
        {"out-20200101T000000.000.log", false}, {"out-20200101T000000.000-2.log", false},
        {"out-21000101T000000.000.log", true},  {"other-20200101T000000.000.log", true},
        {"out-20200101T000000.000.txt", true},  {"out-old.log", true},
    };
    for (const auto& file : files)
        WriteWholeFile(folder + "\\" + file.first, "kept?\n");
    Install(Fixture("kv_console.exe"), "--lines 2 --interval 0", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetDword(key, hosted::kAppRotateFiles, 1);
        SetDword(key, hosted::kAppRotateBytes, 1000);
        SetDword(key, hosted::kKorvaldRotateKeepDays, 30);
        SetExit(key, "Exit");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    for (const auto& file : files)
        EXPECT_EQ(file.second, FileExists(folder + "\\" + file.first)) << file.first;
    EXPECT_NE(std::string::npos, support::ReadFileBytes(output).find(NumberedLines(1, 2)));
}

// Splits the file into its lines; each must begin with a UTC time stamp when
// `stamped`, which is taken off.
std::vector<std::string> LinesOf(const std::string& text, bool stamped, const std::string& earliest,
                                 const std::string& latest)
{
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (stamped) {
            EXPECT_TRUE(line.size() > 25 && std::regex_match(line.substr(0, 25), stamp)) << line;
            EXPECT_LE(earliest, line.substr(0, 24)) << "UTC, not local time";
            EXPECT_GE(latest, line.substr(0, 24)) << "UTC, not local time";
            line = line.substr(line.size() > 25 ? 25 : line.size());
        }
        lines.push_back(line);
    }
    return lines;
}

std::string UtcNow()
{
    SYSTEMTIME now = {};
    ::GetSystemTime(&now);
    char text[32];
    snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

struct StreamsRow {
    const char* what;
    bool timestamps;
    bool bothInOne; // stderr to the same file
};

TEST_F(HostServiceTest, LinesSplitOverWritesStayWholeWithOneStamp)
{
    const StreamsRow rows[] = {
        {"time stamps", true, false},
        {"both streams in one file", false, true},
        {"both streams in one file with time stamps", true, true},
    };
    const DWORD count = 20;
    for (const StreamsRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Install(Fixture("kv_console.exe"),
                "--lines " + std::to_string(count) + " --interval 10 --split" + (row.bothInOne ? " --stderr" : ""),
                [&](HKEY key) {
                    SetString(key, hosted::kAppStdout, output);
                    if (row.bothInOne)
                        SetString(key, hosted::kAppStderr, output);
                    SetDword(key, hosted::kAppTimestampLog, row.timestamps ? 1 : 0);
                    SetExit(key, "Exit");
                });
        const std::string before = UtcNow();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
        const std::string after = UtcNow();
        std::vector<std::string> lines = LinesOf(support::ReadFileBytes(output), row.timestamps, before, after);
        // What the program printed before its numbered lines.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) {
                                       return line.compare(0, 4, "cwd ") == 0 || line.compare(0, 4, "arg ") == 0;
                                   }),
                    lines.end());
        std::vector<std::string> expected;
        for (DWORD n = 1; n <= count; ++n) {
            expected.push_back("line " + std::to_string(n));
            if (row.bothInOne)
                expected.push_back("err line " + std::to_string(n));
        }
        // The streams are copied side by side: each keeps its order, and
        // every line is whole.
        std::vector<std::string> out, err;
        for (const std::string& line : lines)
            (line.compare(0, 4, "err ") == 0 ? err : out).push_back(line);
        std::vector<std::string> wantOut, wantErr;
        for (const std::string& line : expected)
            (line.compare(0, 4, "err ") == 0 ? wantErr : wantOut).push_back(line);
        EXPECT_EQ(wantOut, out);
        EXPECT_EQ(wantErr, err);
    }
}

TEST_F(HostServiceTest, AHeldLogIsRotatedOnceFreeWithoutLosingALine)
{
    // Windows refuses to move a file that another holds without sharing
    // its deletion, and so does Wine.
    const std::string probe = folder + "\\probe.log";
    WriteWholeFile(probe, "x\n");
    HANDLE holder = ::CreateFileA(probe.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_FALSE(::MoveFileExA(probe.c_str(), (folder + "\\probe-moved.log").c_str(), 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), ::GetLastError());
    ::CloseHandle(holder);
    ::DeleteFileA(probe.c_str());

    const DWORD lines = 1500;
    Install(Fixture("kv_console.exe"), "--lines " + std::to_string(lines) + " --interval 5", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetDword(key, hosted::kAppRotateFiles, 1);
        SetDword(key, hosted::kAppRotateOnline, 1);
        SetDword(key, hosted::kAppRotateBytes, 1000);
        SetExit(key, "Exit");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitText(output, "line 2\n"));
    // A log viewer that keeps the file open without sharing its deletion.
    holder = ::CreateFileA(output.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    const size_t rotatedBefore = Logs().rotated.size();
    // Well past the size: the rotation was due many times and could not move it.
    EXPECT_TRUE(WaitFor([&] { return support::ReadFileBytes(output).size() > 3000; }));
    EXPECT_EQ(rotatedBefore, Logs().rotated.size()) << "nothing was moved or shifted";
    ::CloseHandle(holder);
    EXPECT_TRUE(WaitFor([&] { return Logs().rotated.size() > rotatedBefore; })) << "rotated once free";
    ASSERT_TRUE(WaitState(SERVICE_STOPPED, 120000));

    const LogFiles logs = Logs();
    std::string all;
    for (const std::string& rotated : logs.rotated)
        all += rotated;
    all += logs.current;
    const size_t start = all.find("line 1\n");
    ASSERT_NE(std::string::npos, start) << all.substr(0, 200);
    EXPECT_EQ(NumberedLines(1, lines), all.substr(start)) << "every line once, in order";
    // Told once, in the event lines (and the event log), and once that it is over.
    EXPECT_EQ(1u, CountOf(Events(), "cannot rotate the output file " + output + " (error 32)")) << Events();
    EXPECT_EQ(1u, CountOf(Events(), "the output file " + output + " is rotated again")) << Events();
}

TEST_F(HostServiceTest, WithCopyAndTruncateAHeldLogStillRotates)
{
    const DWORD lines = 600;
    Install(Fixture("kv_console.exe"), "--lines " + std::to_string(lines) + " --interval 10", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetDword(key, hosted::kAppRotateFiles, 1);
        SetDword(key, hosted::kAppRotateOnline, 1);
        SetDword(key, hosted::kAppRotateBytes, 1000);
        SetDword(key, hosted::kAppStdoutCopyAndTruncate, 1);
        SetExit(key, "Exit");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitText(output, "line 2\n"));
    HANDLE holder = ::CreateFileA(output.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    const size_t rotatedBefore = Logs().rotated.size();
    EXPECT_TRUE(WaitFor([&] { return Logs().rotated.size() >= rotatedBefore + 2; })) << "copied and emptied";
    EXPECT_LE(support::ReadFileBytes(output).size(), 1000u);
    ::CloseHandle(holder);
    ASSERT_TRUE(WaitState(SERVICE_STOPPED, 120000));
    const LogFiles logs = Logs();
    std::string all;
    for (const std::string& rotated : logs.rotated) {
        EXPECT_LE(rotated.size(), 1000u);
        all += rotated;
    }
    all += logs.current;
    const size_t start = all.find("line 1\n");
    ASSERT_NE(std::string::npos, start) << all.substr(0, 200);
    EXPECT_EQ(NumberedLines(1, lines), all.substr(start)) << "every line once, in order";
    EXPECT_EQ(std::string::npos, Events().find("cannot rotate")) << Events();
}

TEST_F(HostServiceTest, AMissingLogFolderIsMadeWithItsParents)
{
    const std::string deep = folder + "\\logs\\app";
    const std::string log = deep + "\\out.log";
    const std::string eventLines = folder + "\\events\\host\\events.log";
    Install(Fixture("kv_console.exe"), "--lines 2 --interval 0 --stderr", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, log);
        SetString(key, hosted::kAppStderr, folder + "\\err\\err.log");
        SetString(key, hosted::kKorvaldEventLog, eventLines);
        SetExit(key, "Exit");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return State() == SERVICE_STOPPED; }));
    EXPECT_EQ(static_cast<DWORD>(NO_ERROR), Status().dwWin32ExitCode) << support::ReadFileBytes(eventLines);
    EXPECT_NE(std::string::npos, support::ReadFileBytes(log).find(NumberedLines(1, 2)))
        << support::ReadFileBytes(eventLines);
    EXPECT_NE(std::string::npos, support::ReadFileBytes(folder + "\\err\\err.log").find("err line 2\n"));
    // The host's own event lines get their folders too.
    EXPECT_FALSE(support::ReadFileBytes(eventLines).empty());
    for (const std::string& file : {log, folder + "\\err\\err.log", eventLines})
        ::DeleteFileA(file.c_str());
    for (const std::string& made :
         {deep, folder + "\\logs", folder + "\\err", folder + "\\events\\host", folder + "\\events"})
        EXPECT_TRUE(::RemoveDirectoryA(made.c_str())) << made;
}

// Upper case, "/" for "\" and a relative part name the same file as stdout:
// one writer (lines whole), one rotation (no file past its size).
TEST_F(HostServiceTest, TwoSpellingsOfOneFileAreOneWriterWithOneRotation)
{
    std::string other = folder;
    for (char& c : other)
        c = c == '\\' ? '/' : static_cast<char>(::toupper(static_cast<unsigned char>(c)));
    other += "/sub/../OUT.LOG";
    const DWORD lines = 300;
    Install(Fixture("kv_console.exe"), "--lines " + std::to_string(lines) + " --interval 0 --stderr", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetString(key, hosted::kAppStderr, other);
        SetDword(key, hosted::kAppRotateFiles, 1);
        SetDword(key, hosted::kAppRotateOnline, 1);
        SetDword(key, hosted::kAppRotateBytes, 1000);
        SetExit(key, "Exit");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    const LogFiles logs = Logs();
    EXPECT_GE(logs.rotated.size(), 5u);
    std::vector<const std::string*> files = {&logs.current};
    for (const std::string& rotated : logs.rotated)
        files.push_back(&rotated);
    std::vector<std::string> out, err;
    for (const std::string* file : files) {
        EXPECT_LE(file->size(), 1000u) << "one size counted for both streams";
        for (const std::string& line : LinesOf(*file, false, "", "")) {
            if (line.compare(0, 5, "line ") == 0)
                out.push_back(line);
            else if (line.compare(0, 9, "err line ") == 0)
                err.push_back(line);
        }
    }
    std::sort(out.begin(), out.end());
    std::sort(err.begin(), err.end());
    std::vector<std::string> wantOut, wantErr;
    for (DWORD n = 1; n <= lines; ++n) {
        wantOut.push_back("line " + std::to_string(n));
        wantErr.push_back("err line " + std::to_string(n));
    }
    std::sort(wantOut.begin(), wantOut.end());
    std::sort(wantErr.begin(), wantErr.end());
    EXPECT_EQ(wantOut, out) << "every line once, whole";
    EXPECT_EQ(wantErr, err) << "every line once, whole";
}

struct OpeningRow {
    const char* what;
    DWORD disposition; // AppStdoutCreationDisposition; 0: not set
    bool timestamps;   // through the host's writer rather than handed over
    bool oldKept;
};

TEST_F(HostServiceTest, TheOutputFileIsOpenedAsItsValuesSay)
{
    const OpeningRow rows[] = {
        {"appended to by default", 0, false, true},
        {"CREATE_ALWAYS empties it", CREATE_ALWAYS, false, false},
        {"TRUNCATE_EXISTING empties it", TRUNCATE_EXISTING, false, false},
        {"OPEN_ALWAYS through the writer", OPEN_ALWAYS, true, true},
        {"CREATE_ALWAYS through the writer", CREATE_ALWAYS, true, false},
        {"TRUNCATE_EXISTING through the writer", TRUNCATE_EXISTING, true, false},
    };
    for (const OpeningRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        WriteWholeFile(output, "old line\n");
        Install(Fixture("kv_console.exe"), "--lines 1 --interval 0", [&](HKEY key) {
            SetString(key, hosted::kAppStdout, output);
            if (row.disposition)
                SetDword(key, hosted::kAppStdoutCreationDisposition, row.disposition);
            SetDword(key, hosted::kAppTimestampLog, row.timestamps ? 1 : 0);
            SetExit(key, "Exit");
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitState(SERVICE_STOPPED));
        const std::string text = support::ReadFileBytes(output);
        EXPECT_EQ(row.oldKept, text.find("old line\n") == 0) << text;
        EXPECT_NE(std::string::npos, text.find("line 1\n")) << text;
    }
}

TEST_F(HostServiceTest, StandardInputComesFromAppStdin)
{
    const std::string input = folder + "\\in.txt";
    WriteWholeFile(input, "first\nsecond\n");
    Install(Fixture("kv_console.exe"), "--stdin --lines 1 --interval 0", [&](HKEY key) {
        SetString(key, hosted::kAppStdout, output);
        SetString(key, hosted::kAppStdin, input);
        SetExit(key, "Exit");
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    EXPECT_NE(std::string::npos, support::ReadFileBytes(output).find("in first\nin second\nline 1\n"))
        << support::ReadFileBytes(output);

    // A file that cannot be opened fails the start with its code.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(name).c_str(), 0, KEY_ALL_ACCESS, &key));
    SetString(key, hosted::kAppStdin, folder + "\\no such input.txt");
    ::RegCloseKey(key);
    Start();
    ASSERT_TRUE(WaitFor([&] { return State() == SERVICE_STOPPED && Status().dwWin32ExitCode != NO_ERROR; }));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), Status().dwWin32ExitCode);
    EXPECT_NE(std::string::npos, Events().find("the input file " + folder + "\\no such input.txt cannot be opened"))
        << Events();
}

} // namespace
