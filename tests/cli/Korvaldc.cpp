#include "cli/Korvaldc.h"

#include <fstream>
#include <sstream>

#include "base/Utf8.h"
#include "support/Files.h"
#include "support/Process.h"

namespace cli
{
namespace
{
const DWORD kRunTimeoutMs = 120000;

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
    // Wine now and then loses a new process while starting it, before any of
    // its code runs, and CreateProcess answers ERROR_INTERNAL_ERROR: no
    // korvaldc ran, so it is started again (three starts at most). A
    // korvaldc that started is never started again.
    bool started = false;
    DWORD startError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = start(in, out, err, process);
        startError = started ? ERROR_SUCCESS : ::GetLastError();
        if (startError != ERROR_INTERNAL_ERROR)
            break;
    }
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (in)
        ::CloseHandle(in);
    if (!started) {
        run.exitCode = MAXDWORD;
        run.err = "could not start korvaldc: " + std::to_string(startError);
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

} // namespace

std::vector<std::string> Run::OutLines() const
{
    return support::SplitLines(out);
}

std::vector<std::string> Run::ErrLines() const
{
    return support::SplitLines(err);
}

std::string QuoteArgument(const std::string& argument)
{
    return support::QuoteArgument(argument);
}

std::string KorvaldcPath()
{
    return support::BinPath("korvaldc.exe");
}

Run Korvaldc(const std::vector<std::string>& arguments, Input inputKind, const std::string& input)
{
    return KorvaldcAt(KorvaldcPath(), arguments, inputKind, input);
}

Run KorvaldcAt(const std::string& program, const std::vector<std::string>& arguments, Input inputKind,
               const std::string& input)
{
    std::string command = QuoteArgument(program);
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
    std::wstring command = L"\"" + base::Utf8ToWide(base::AnsiToUtf8(KorvaldcPath())) + L"\" " + argumentsTail;
    return RunWith(Input::Closed, std::string(), [&](HANDLE in, HANDLE out, HANDLE err, PROCESS_INFORMATION& process) {
        STARTUPINFOW startup = {};
        Redirect(startup, in, out, err);
        return ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                &startup, &process) != FALSE;
    });
}

Run KorvaldcUtf8(const std::vector<std::string>& arguments)
{
    // Quoting looks only at ASCII blanks, quotes and backslashes, and no byte
    // of a UTF-8 sequence is one of them.
    std::string tail;
    for (const std::string& argument : arguments)
        tail += (tail.empty() ? "" : " ") + QuoteArgument(argument);
    return KorvaldcWide(base::Utf8ToWide(tail));
}

} // namespace cli
