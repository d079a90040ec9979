#include "host/OutputLog.h"

#include "base/GuardCallback.h"
#include "host/HostRules.h"

namespace host
{
namespace
{
// Large enough that the program seldom waits for the host to copy.
const DWORD kPipeBuffer = 1 << 20;

// The copying thread's body: what it cannot copy is lost, the host runs on.
void CopyPipe(HANDLE readEnd, RotatingFile* file) noexcept
{
    base::GuardCallback([&] {
        std::vector<char> buffer(kPipeBuffer);
        DWORD got = 0;
        while (::ReadFile(readEnd, buffer.data(), kPipeBuffer, &got, nullptr) && got > 0)
            file->Write(buffer.data(), got);
    });
}
} // namespace

FileHandle OpenAppend(const std::string& path, bool inheritable)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, inheritable ? TRUE : FALSE};
    return FileHandle(::CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

RotatingFile::RotatingFile(std::string path, DWORD rotateBytes, DWORD keepFiles)
    : m_path(std::move(path)), m_rotateBytes(rotateBytes), m_keepFiles(keepFiles)
{
}

bool RotatingFile::Open()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_file = OpenAppend(m_path, false);
    if (!m_file)
        return false;
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(m_file.get(), &size);
    m_size = static_cast<ULONGLONG>(size.QuadPart);
    return true;
}

void RotatingFile::RotateIfFull()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_rotateBytes && m_size >= m_rotateBytes)
        Rotate();
}

void RotatingFile::Write(const char* data, DWORD size)
{
    std::lock_guard<std::mutex> hold(m_lock);
    while (size > 0) {
        DWORD part = size;
        if (m_rotateBytes && m_size + size > m_rotateBytes) {
            const DWORD room = m_size < m_rotateBytes ? static_cast<DWORD>(m_rotateBytes - m_size) : 0;
            // Whole lines up to the size; a line longer than the size is cut.
            const char* lineEnd = nullptr;
            for (DWORD i = room; i > 0 && !lineEnd; --i)
                lineEnd = data[i - 1] == '\n' ? data + i : nullptr;
            part = lineEnd ? static_cast<DWORD>(lineEnd - data) : (m_size == 0 ? room : 0);
            if (part == 0) {
                Rotate();
                if (m_size == 0)
                    continue;
                part = size; // the file could not be moved: it grows on
            }
        }
        if (!m_file)
            return;
        DWORD written = 0;
        if (!::WriteFile(m_file.get(), data, part, &written, nullptr) || written == 0)
            return;
        m_size += written;
        data += written;
        size -= written;
    }
}

void RotatingFile::Rotate()
{
    m_file.reset();
    if (m_keepFiles == 0) {
        ::DeleteFileA(m_path.c_str());
    } else {
        ::DeleteFileA(RotatedName(m_path, m_keepFiles).c_str());
        for (DWORD index = m_keepFiles - 1; index >= 1; --index)
            ::MoveFileExA(RotatedName(m_path, index).c_str(), RotatedName(m_path, index + 1).c_str(),
                          MOVEFILE_REPLACE_EXISTING);
        ::MoveFileExA(m_path.c_str(), RotatedName(m_path, 1).c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    m_file = OpenAppend(m_path, false);
    m_size = 0;
    if (m_file) {
        LARGE_INTEGER size = {};
        ::GetFileSizeEx(m_file.get(), &size);
        m_size = static_cast<ULONGLONG>(size.QuadPart);
    }
}

OutputRedirection::~OutputRedirection()
{
    Finish();
}

DWORD OutputRedirection::Prepare(const std::string& stdoutPath, const std::string& stderrPath, DWORD rotateBytes,
                                 DWORD keepFiles, std::string* failedPath)
{
    if (const DWORD error = PrepareOne(stdoutPath, rotateBytes, keepFiles, &m_stdout, failedPath))
        return error;
    // The same file for both: one handle (or one pipe), so lines keep their order.
    if (!stderrPath.empty() && lstrcmpiA(stderrPath.c_str(), stdoutPath.c_str()) == 0) {
        HANDLE duplicate = nullptr;
        if (m_stdout && ::DuplicateHandle(::GetCurrentProcess(), m_stdout.get(), ::GetCurrentProcess(), &duplicate, 0,
                                          TRUE, DUPLICATE_SAME_ACCESS))
            m_stderr.reset(duplicate);
        return 0;
    }
    return PrepareOne(stderrPath, rotateBytes, keepFiles, &m_stderr, failedPath);
}

DWORD OutputRedirection::PrepareOne(const std::string& path, DWORD rotateBytes, DWORD keepFiles, FileHandle* childEnd,
                                    std::string* failedPath)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (path.empty()) {
        childEnd->reset(::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                      0, nullptr));
        return 0;
    }
    if (rotateBytes == 0) {
        *childEnd = OpenAppend(path, true);
        if (!*childEnd) {
            *failedPath = path;
            return ::GetLastError();
        }
        return 0;
    }
    auto file = std::make_shared<RotatingFile>(path, rotateBytes, keepFiles);
    if (!file->Open()) {
        *failedPath = path;
        return ::GetLastError();
    }
    file->RotateIfFull();
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, kPipeBuffer)) {
        *failedPath = path;
        return ::GetLastError();
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    childEnd->reset(writeEnd);
    m_pumps.push_back({KernelHandle(readEnd), file});
    return 0;
}

void OutputRedirection::Started()
{
    m_stdout.reset();
    m_stderr.reset();
    for (Pump& pump : m_pumps)
        m_threads.emplace_back(CopyPipe, pump.readEnd.get(), pump.file.get());
}

void OutputRedirection::Finish()
{
    m_stdout.reset();
    m_stderr.reset();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_pumps.clear();
}

} // namespace host
