#include "host/HookRunner.h"

#include <cstring>
#include <thread>

#include "base/GuardCallback.h"
#include "base/UniqueHandle.h"
#include "base/Utf8.h"
#include "host/HostRules.h"

namespace host
{
namespace
{
using base::FileHandle;
using base::KernelHandle;

const DWORD kHookPipeBuffer = 4096;

// The environment block as UTF-8 entries, each NUL-ended.
std::string CurrentEnvironment()
{
    const base::EnvironmentBlock block(::GetEnvironmentStringsW());
    const wchar_t* end = block.get();
    while (end && *end)
        end += wcslen(end) + 1;
    return block ? base::WideToUtf8(std::wstring(static_cast<const wchar_t*>(block.get()), end)) : std::string();
}

// Reads the hook's output until every writer is gone, one line at a time.
void ReadLines(HANDLE readEnd, const std::function<void(const std::string&)>& line) noexcept
{
    base::GuardCallback([&] {
        std::string held;
        char buffer[kHookPipeBuffer];
        DWORD got = 0;
        const auto give = [&](std::string text) {
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            if (!text.empty())
                line(text);
        };
        while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            held.append(buffer, got);
            for (size_t end = held.find('\n'); end != std::string::npos; end = held.find('\n')) {
                give(held.substr(0, end));
                held.erase(0, end + 1);
            }
        }
        give(held);
    });
}
} // namespace

HookOutcome RunHook(const std::string& commandLine, const std::vector<std::string>& variables, DWORD deadline,
                    const std::function<void(const std::string&)>& line)
{
    HookOutcome outcome;
    const auto failed = [&](DWORD error) {
        outcome.error = error ? error : ERROR_GEN_FAILURE;
        return outcome;
    };
    KernelHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job)
        return failed(::GetLastError());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, kHookPipeBuffer))
        return failed(::GetLastError());
    KernelHandle reading(readEnd);
    KernelHandle writing(writeEnd);
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    FileHandle input(
        ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));

    // Only the hook's own three handles are inherited, whatever else of the
    // host's is inheritable at that moment.
    HANDLE handles[] = {writing.get(), input.get()};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<BYTE> attributeBuffer(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    const bool listed = ::InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                                    input ? sizeof handles : sizeof handles[0], nullptr, nullptr);

    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = input ? input.get() : nullptr;
    startup.StartupInfo.hStdOutput = writing.get();
    startup.StartupInfo.hStdError = writing.get();
    startup.lpAttributeList = listed ? attributes : nullptr;

    const std::wstring environment = base::Utf8ToWide(BuildEnvironmentBlock(CurrentEnvironment().c_str(), variables));
    std::wstring line16 = base::Utf8ToWide(commandLine);
    PROCESS_INFORMATION process = {};
    const BOOL started = ::CreateProcessW(
        nullptr, &line16[0], nullptr, nullptr, TRUE,
        CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0),
        const_cast<wchar_t*>(environment.c_str()), nullptr, &startup.StartupInfo, &process);
    const DWORD startError = ::GetLastError();
    if (listed)
        ::DeleteProcThreadAttributeList(attributes);
    if (!started)
        return failed(startError);
    KernelHandle hook(process.hProcess);
    KernelHandle thread(process.hThread);
    // In the job before its first instruction, so that its deadline ends all it started.
    if (!::AssignProcessToJobObject(job.get(), hook.get())) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(hook.get(), error);
        return failed(error);
    }
    writing.reset();
    input.reset();
    std::thread reader(ReadLines, reading.get(), std::cref(line));
    ::ResumeThread(thread.get());
    outcome.timedOut = ::WaitForSingleObject(hook.get(), deadline) == WAIT_TIMEOUT;
    // Its leftovers go with it: the reading ends when the last writer does.
    ::TerminateJobObject(job.get(), ERROR_TIMEOUT);
    ::WaitForSingleObject(hook.get(), kTerminateWait);
    reader.join();
    if (!outcome.timedOut)
        ::GetExitCodeProcess(hook.get(), &outcome.exitCode);
    return outcome;
}

} // namespace host
