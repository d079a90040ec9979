#include "cli/Korvaldc.h"

#include <atomic>
#include <fstream>
#include <sstream>

namespace cli
{
namespace
{
const DWORD kRunTimeoutMs = 120000;
const char kServicesKey[] = "System\\CurrentControlSet\\Services\\";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string TempFile(const char* prefix)
{
    char dir[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, dir);
    ::GetTempFileNameA(dir, prefix, 0, path);
    return path;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

template <class Start> Run RunWith(Input inputKind, const std::string& input, Start start)
{
    Run run;
    const std::string outPath = TempFile("kvo"), errPath = TempFile("kve"), inPath = TempFile("kvi");
    {
        std::ofstream file(inPath, std::ios::binary | std::ios::trunc);
        if (inputKind == Input::Text)
            file << input;
    }
    HANDLE out = Inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = Inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE in = inputKind == Input::None ? nullptr : Inheritable(inPath, GENERIC_READ, OPEN_EXISTING);
    PROCESS_INFORMATION process = {};
    const bool started = start(in, out, err, process);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (in)
        ::CloseHandle(in);
    if (!started) {
        run.exitCode = MAXDWORD;
        run.err = "could not start korvaldc: " + std::to_string(::GetLastError());
    } else {
        if (::WaitForSingleObject(process.hProcess, kRunTimeoutMs) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.hProcess, MAXDWORD);
            ::WaitForSingleObject(process.hProcess, 10000);
        }
        ::GetExitCodeProcess(process.hProcess, &run.exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        run.out = ReadWhole(outPath);
        run.err = ReadWhole(errPath);
    }
    ::DeleteFileA(outPath.c_str());
    ::DeleteFileA(errPath.c_str());
    ::DeleteFileA(inPath.c_str());
    return run;
}

template <class StartupInfo> void Redirect(StartupInfo& startup, HANDLE in, HANDLE out, HANDLE err)
{
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
}

template <class F> bool WithService(const std::string& name, DWORD access, F action)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return false;
    bool result = false;
    if (SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), access)) {
        result = action(service);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
    return result;
}

bool ReadValue(const std::string& name, const char* value, DWORD& type, std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kServicesKey + name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG result = ::RegQueryValueExA(key, value, nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        data.assign(size, 0);
        result = ::RegQueryValueExA(key, value, nullptr, &type, data.data(), &size);
        data.resize(size);
    }
    ::RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
} // namespace

std::vector<std::string> Run::OutLines() const
{
    return Lines(out);
}

std::vector<std::string> Run::ErrLines() const
{
    return Lines(err);
}

std::string QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes double only before a quote, which is itself escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::string BinDir()
{
    std::string dir = KORVALD_BIN_DIR;
    for (char& c : dir)
        if (c == '/')
            c = '\\';
    return dir;
}

std::string KorvaldcPath()
{
    return BinDir() + "\\korvaldc.exe";
}

std::string UniqueName(const char* prefix)
{
    static std::atomic<int> counter{0};
    return std::string(prefix) + "_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

Run Korvaldc(const std::vector<std::string>& arguments, Input inputKind, const std::string& input)
{
    std::string command = QuoteArgument(KorvaldcPath());
    for (const std::string& argument : arguments)
        command += " " + QuoteArgument(argument);
    return RunWith(inputKind, input, [&](HANDLE in, HANDLE out, HANDLE err, PROCESS_INFORMATION& process) {
        STARTUPINFOA startup = {};
        Redirect(startup, in, out, err);
        return ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                &startup, &process) != FALSE;
    });
}

Run KorvaldcWide(const std::wstring& argumentsTail)
{
    const std::string path = KorvaldcPath();
    std::wstring command = L"\"" + std::wstring(path.begin(), path.end()) + L"\" " + argumentsTail;
    return RunWith(Input::Closed, std::string(), [&](HANDLE in, HANDLE out, HANDLE err, PROCESS_INFORMATION& process) {
        STARTUPINFOW startup = {};
        Redirect(startup, in, out, err);
        return ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                &startup, &process) != FALSE;
    });
}

bool CreateService(const std::string& name, DWORD type, DWORD start, const std::string& path, const char* displayName)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return false;
    SC_HANDLE service =
        ::CreateServiceA(scm, name.c_str(), displayName ? displayName : name.c_str(), SERVICE_ALL_ACCESS, type, start,
                         SERVICE_ERROR_IGNORE, path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service)
        ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
    return service != nullptr;
}

void RemoveService(const std::string& name)
{
    WithService(name, SERVICE_ALL_ACCESS, [](SC_HANDLE service) {
        SERVICE_STATUS status = {};
        if (::ControlService(service, SERVICE_CONTROL_STOP, &status)) {
            for (int i = 0;
                 i < 200 && ::QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
                ::Sleep(50);
        }
        return ::DeleteService(service) != FALSE;
    });
}

bool QueryStatus(const std::string& name, SERVICE_STATUS_PROCESS& status)
{
    return WithService(name, SERVICE_QUERY_STATUS, [&status](SC_HANDLE service) {
        DWORD needed = 0;
        return ::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                      sizeof(status), &needed) != FALSE;
    });
}

bool ServiceExists(const std::string& name)
{
    return WithService(name, SERVICE_QUERY_STATUS, [](SC_HANDLE) { return true; });
}

bool ReadDword(const std::string& name, const char* value, DWORD& out)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(name, value, type, data) || type != REG_DWORD || data.size() != sizeof(DWORD))
        return false;
    memcpy(&out, data.data(), sizeof(DWORD));
    return true;
}

bool ReadString(const std::string& name, const char* value, std::string& out)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(name, value, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    out.assign(reinterpret_cast<const char*>(data.data()), data.size());
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return true;
}

std::vector<std::string> ReadMultiString(const std::string& name, const char* value)
{
    std::vector<std::string> entries;
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(name, value, type, data) || type != REG_MULTI_SZ)
        return entries;
    std::string current;
    for (BYTE b : data) {
        if (b != 0) {
            current += static_cast<char>(b);
        } else if (!current.empty()) {
            entries.push_back(current);
            current.clear();
        }
    }
    return entries;
}

bool HasValue(const std::string& name, const char* value)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    return ReadValue(name, value, type, data);
}

ServiceCleanup::~ServiceCleanup()
{
    for (const std::string& name : m_names)
        RemoveService(name);
}

std::string ServiceCleanup::Add(const std::string& name)
{
    m_names.push_back(name);
    return name;
}

} // namespace cli
