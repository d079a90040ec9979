#include "host/OutputLog.h"

#include <cstring>

#include "base/GuardCallback.h"
#include "base/Utf8.h"

namespace host
{
namespace
{
// Large enough that the program seldom waits for the host to copy.
const DWORD kPipeBuffer = 1 << 20;
// A part of a line held longer than this is written as it is, so that a
// program that never ends its line cannot make the host hold all it writes.
const size_t kLongestHeldLine = 64 * 1024;

ULONGLONG FileTimeMs(const FILETIME& time)
{
    return ((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000;
}

ULONGLONG NowMs()
{
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    return FileTimeMs(now);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The first name of the rotated file free for a file last written at `written`.
std::string FreeRotatedName(const std::string& path, const FILETIME& written)
{
    SYSTEMTIME time = {};
    ::FileTimeToSystemTime(&written, &time);
    for (DWORD counter = 0;; ++counter) {
        std::string name = RotatedLogName(path, time, counter);
        if (::GetFileAttributesW(base::Utf8ToWide(name).c_str()) == INVALID_FILE_ATTRIBUTES || counter == MAXDWORD)
            return name;
    }
}

// Removes the rotated files of the log that its policy no longer keeps; never
// `inUse`, the file still written to.
void RemoveOldRotated(const std::string& path, const LogPolicy& policy, const std::string& inUse)
{
    if (policy.keep == 0 && policy.keepDays == 0)
        return;
    std::vector<RotatedLog> rotated;
    WIN32_FIND_DATAW found = {};
    const HANDLE search = ::FindFirstFileW(base::Utf8ToWide(RotatedLogPattern(path)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        RotatedLog log;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            ParseRotatedLog(path, base::WideToUtf8(found.cFileName), &log))
            rotated.push_back(log);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    SYSTEMTIME now = {};
    ::GetSystemTime(&now);
    const std::string folder = FolderOf(path);
    for (const std::string& name : RotatedLogsToRemove(rotated, policy.keep, policy.keepDays, now)) {
        if (!base::SameName(folder + name, inUse))
            ::DeleteFileW(base::Utf8ToWide(folder + name).c_str());
    }
}

// The copying thread's body: whole lines go to the file, each stamped with
// the time it came when asked; the host runs on whatever happens here.
void CopyPipe(HANDLE readEnd, LogFile* file, bool timestamps) noexcept
{
    base::GuardCallback([&] {
        std::vector<char> buffer(kPipeBuffer);
        std::string held;  // the start of a line not yet ended, stamped
        std::string lines; // what goes to the file from one read
        bool atLineStart = true;
        DWORD got = 0;
        while (::ReadFile(readEnd, buffer.data(), kPipeBuffer, &got, nullptr) && got > 0) {
            const char* data = buffer.data();
            size_t size = got;
            if (timestamps) {
                SYSTEMTIME now = {};
                ::GetSystemTime(&now);
                lines.swap(held);
                held.clear();
                AppendStamped(data, size, LineStamp(now), &atLineStart, &lines);
                data = lines.data();
                size = lines.size();
            } else if (!held.empty()) {
                lines.swap(held);
                held.clear();
                lines.append(data, size);
                data = lines.data();
                size = lines.size();
            }
            const size_t whole = WholeLinesLength(data, size);
            if (whole)
                file->Write(data, whole);
            held.assign(data + whole, size - whole);
            if (held.size() >= kLongestHeldLine) {
                file->Write(held.data(), held.size());
                held.clear();
            }
        }
        // The program is gone: what it left unended is written as it is.
        if (!held.empty())
            file->Write(held.data(), held.size());
    });
}
} // namespace

FileHandle OpenOutput(const std::string& path, const FileOpening& opening, bool inheritable)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, inheritable ? TRUE : FALSE};
    const std::wstring name = base::Utf8ToWide(path);
    DWORD disposition = opening.disposition;
    if (disposition == TRUNCATE_EXISTING) {
        // Emptying needs the right to write anywhere, which would undo the
        // appending: empty it with a handle of its own, then append.
        FileHandle truncate(::CreateFileW(name.c_str(), GENERIC_WRITE, opening.share, nullptr, TRUNCATE_EXISTING,
                                          opening.flags, nullptr));
        if (!truncate)
            return truncate;
        disposition = OPEN_EXISTING;
    }
    return FileHandle(::CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, opening.share,
                                    &security, disposition, opening.flags, nullptr));
}

void RotateAtStart(const std::string& path, const LogPolicy& policy)
{
    if (!policy.rotate)
        return;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (::GetFileAttributesExW(base::Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        const ULONGLONG written = FileTimeMs(data.ftLastWriteTime), now = NowMs();
        // A file that cannot be moved is appended to, and tried again at the next start.
        if (RotatesAtStart(policy, size, now > written ? now - written : 0))
            ::MoveFileExW(base::Utf8ToWide(path).c_str(),
                          base::Utf8ToWide(FreeRotatedName(path, data.ftLastWriteTime)).c_str(), 0);
    }
    RemoveOldRotated(path, policy, std::string());
}

LogFile::LogFile(std::string path, const FileOpening& opening, const LogPolicy& policy,
                 std::shared_ptr<RotationRequests> requests)
    : m_path(std::move(path)), m_opening(opening), m_policy(policy), m_requests(std::move(requests)),
      m_seen(m_requests ? m_requests->asked.load() : 0)
{
}

bool LogFile::Open()
{
    std::lock_guard<std::mutex> hold(m_lock);
    RotateAtStart(m_path, m_policy);
    m_file = OpenOutput(m_path, m_opening, false);
    if (!m_file)
        return false;
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(m_file.get(), &size);
    m_size = static_cast<ULONGLONG>(size.QuadPart);
    m_began = ::GetTickCount64();
    return true;
}

ULONGLONG LogFile::AgeMs() const
{
    return ::GetTickCount64() - m_began;
}

void LogFile::Write(const char* data, size_t size)
{
    std::lock_guard<std::mutex> hold(m_lock);
    OpenAgainIfPending();
    bool moveFailed = false;
    while (size > 0) {
        const char* lineEnd = static_cast<const char*>(memchr(data, '\n', size));
        const size_t firstLine = lineEnd ? static_cast<size_t>(lineEnd - data) + 1 : size;
        // Rotated only between lines, and not again in this write once a
        // move failed; the next write tries again.
        if (!moveFailed && m_file && m_writingTo.empty() && RotationDue(firstLine))
            moveFailed = !RotateTold();
        size_t part = size;
        if (!moveFailed && m_writingTo.empty() && m_policy.rotate && m_policy.online && m_policy.bytes) {
            // The whole lines that fit under the size; at least one line.
            const ULONGLONG room = m_policy.bytes > m_size ? m_policy.bytes - m_size : 0;
            part = WholeLinesLength(data, room < size ? static_cast<size_t>(room) : size);
            if (part == 0)
                part = firstLine;
        }
        DWORD written = 0;
        if (!m_file || !::WriteFile(m_file.get(), data, static_cast<DWORD>(part), &written, nullptr) || written == 0)
            return;
        m_size += written;
        data += written;
        size -= written;
    }
}

bool LogFile::RotationDue(size_t adding)
{
    if (m_requests && m_requests->asked.load() != m_seen) {
        m_seen = m_requests->asked.load();
        return true;
    }
    return RotatesOnline(m_policy, m_size - m_skippedSize, adding, AgeMs());
}

bool LogFile::RotateTold()
{
    if (m_requests && m_requests->around && !m_requests->around(true)) {
        // Skipped: due again only after as much output, or time, once more.
        m_skippedSize = m_size;
        m_began = ::GetTickCount64();
        return true;
    }
    const bool rotated = Rotate();
    if (rotated && m_requests && m_requests->around)
        m_requests->around(false);
    return rotated;
}

bool LogFile::Rotate()
{
    m_skippedSize = 0;
    FILETIME written = {};
    ::GetFileTime(m_file.get(), nullptr, nullptr, &written);
    const std::string target = FreeRotatedName(m_path, written);
    // The live file moves while it stays open, when its sharing lets it; it
    // is then closed only once the new one is open, so no write ever lacks a file.
    const bool closeFirst = !(m_opening.share & FILE_SHARE_DELETE);
    if (closeFirst)
        m_file.reset();
    if (!::MoveFileExW(base::Utf8ToWide(m_path).c_str(), base::Utf8ToWide(target).c_str(), 0)) {
        // Held open by another without sharing its deletion, say: it grows on.
        if (closeFirst)
            m_file = OpenOutput(m_path, FileOpening{m_opening.share, OPEN_ALWAYS, m_opening.flags}, false);
        return false;
    }
    FileHandle next = OpenOutput(m_path, FileOpening{m_opening.share, OPEN_ALWAYS, m_opening.flags}, false);
    if (!next) {
        // The output goes on into the moved file until the new one can be made.
        if (closeFirst)
            m_file = OpenOutput(target, FileOpening{m_opening.share, OPEN_EXISTING, m_opening.flags}, false);
        m_writingTo = target;
        RemoveOldRotated(m_path, m_policy, m_writingTo);
        return true;
    }
    m_file = std::move(next);
    m_size = 0;
    m_began = ::GetTickCount64();
    RemoveOldRotated(m_path, m_policy, std::string());
    return true;
}

void LogFile::OpenAgainIfPending()
{
    if (m_writingTo.empty() && m_file)
        return;
    FileHandle next = OpenOutput(m_path, FileOpening{m_opening.share, OPEN_ALWAYS, m_opening.flags}, false);
    if (!next)
        return;
    m_file = std::move(next);
    m_writingTo.clear();
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(m_file.get(), &size);
    m_size = static_cast<ULONGLONG>(size.QuadPart);
    m_began = ::GetTickCount64();
}

OutputRedirection::~OutputRedirection()
{
    Finish();
}

DWORD OutputRedirection::Prepare(const hosted::Settings& settings, std::string* what,
                                 std::shared_ptr<RotationRequests> requests)
{
    m_requests = std::move(requests);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (settings.stdinPath.empty()) {
        m_stdin.reset(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                    0, nullptr));
    } else {
        m_stdin.reset(::CreateFileW(base::Utf8ToWide(settings.stdinPath).c_str(), GENERIC_READ, settings.stdinShareMode,
                                    &inherit, settings.stdinCreationDisposition, settings.stdinFlagsAndAttributes,
                                    nullptr));
        if (!m_stdin) {
            const DWORD error = ::GetLastError();
            *what = "the input file " + settings.stdinPath + " cannot be opened";
            return error;
        }
    }

    const LogPolicy policy = PolicyOf(settings);
    const FileOpening out = {settings.stdoutShareMode, settings.stdoutCreationDisposition,
                             settings.stdoutFlagsAndAttributes};
    const FileOpening err = {settings.stderrShareMode, settings.stderrCreationDisposition,
                             settings.stderrFlagsAndAttributes};
    // The same file for both: through one writer, so that a line of one
    // never lands inside a line of the other.
    const bool sameFile = !settings.stdoutPath.empty() && base::SameName(settings.stderrPath, settings.stdoutPath);
    const bool viaPipe = policy.NeedsPipe() || sameFile;
    if (const DWORD error = PrepareOne(settings.stdoutPath, out, policy, viaPipe, &m_stdout)) {
        *what = "the output file " + settings.stdoutPath + " cannot be opened";
        return error;
    }
    if (sameFile) {
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!::CreatePipe(&readEnd, &writeEnd, &inherit, kPipeBuffer)) {
            const DWORD error = ::GetLastError();
            *what = "the output file " + settings.stderrPath + " cannot be opened";
            return error;
        }
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        m_stderr.reset(writeEnd);
        m_pumps.push_back({KernelHandle(readEnd), m_pumps.back().file, policy.timestamps});
        return 0;
    }
    if (const DWORD error = PrepareOne(settings.stderrPath, err, policy, viaPipe, &m_stderr)) {
        *what = "the output file " + settings.stderrPath + " cannot be opened";
        return error;
    }
    return 0;
}

DWORD OutputRedirection::PrepareOne(const std::string& path, const FileOpening& opening, const LogPolicy& policy,
                                    bool viaPipe, FileHandle* childEnd)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (path.empty()) {
        childEnd->reset(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      OPEN_EXISTING, 0, nullptr));
        return 0;
    }
    if (!viaPipe) {
        RotateAtStart(path, policy);
        *childEnd = OpenOutput(path, opening, true);
        return *childEnd ? 0 : ::GetLastError();
    }
    auto file = std::make_shared<LogFile>(path, opening, policy, m_requests);
    if (!file->Open())
        return ::GetLastError();
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, kPipeBuffer))
        return ::GetLastError();
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    childEnd->reset(writeEnd);
    m_pumps.push_back({KernelHandle(readEnd), file, policy.timestamps});
    return 0;
}

void OutputRedirection::Started()
{
    m_stdin.reset();
    m_stdout.reset();
    m_stderr.reset();
    for (Pump& pump : m_pumps)
        m_threads.emplace_back(CopyPipe, pump.readEnd.get(), pump.file.get(), pump.timestamps);
}

void OutputRedirection::Finish()
{
    m_stdin.reset();
    m_stdout.reset();
    m_stderr.reset();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_pumps.clear();
}

} // namespace host
