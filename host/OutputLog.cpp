#include "host/OutputLog.h"

#include <algorithm>
#include <cstring>

#include "base/GuardCallback.h"
#include "base/Utf8.h"
#include "platform/Files.h"

namespace host
{
namespace
{
// Large enough that the program seldom waits for the host to copy.
const DWORD kPipeBuffer = 1 << 20;
// A part of a line held longer than this is written as it is, so that a
// program that never ends its line cannot make the host hold all it writes.
const size_t kLongestHeldLine = 64 * 1024;
// A move that failed (a viewer holding the file) is not tried again sooner.
const DWORD kRotateRetryMs = 1000;
// How often the copying thread looks for output while some is held.
const DWORD kHeldPollMs = 50;
const DWORD kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

SYSTEMTIME LocalOf(ULONGLONG ms)
{
    const ULONGLONG ticks = ms * 10000;
    const FILETIME time = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc = {}, local = {};
    ::FileTimeToSystemTime(&time, &utc);
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return utc;
    return local;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ErrorOf(DWORD error)
{
    return "(error " + std::to_string(error) + ")";
}

// The lines in data: its line ends, and an unended last part.
ULONGLONG LinesIn(const char* data, size_t size)
{
    if (size == 0)
        return 0;
    const ULONGLONG ends = static_cast<ULONGLONG>(std::count(data, data + size, '\n'));
    return ends + (data[size - 1] == '\n' ? 0 : 1);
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

// Gives the file a creation time of now: on Windows a file made under the
// name of one just moved away takes the moved one's time ("tunnelling"), and
// a file emptied in place keeps its own, while its age counts from now.
void MarkCreatedNow(const std::string& path)
{
    const FileHandle file(platform::CreateFileW(base::Utf8ToWide(path).c_str(), FILE_WRITE_ATTRIBUTES, kAllSharing,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return;
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    ::SetFileTime(file.get(), &now, nullptr, nullptr);
}

// Copies the live log to `target` (made new) as it is, its last write time
// kept; 0 or the error.
DWORD CopyLog(const std::string& path, const std::string& target)
{
    const FileHandle from(::CreateFileW(base::Utf8ToWide(path).c_str(), GENERIC_READ, kAllSharing, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from)
        return ::GetLastError();
    FileHandle to(platform::CreateFileW(base::Utf8ToWide(target).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!to)
        return ::GetLastError();
    std::vector<char> buffer(64 * 1024);
    DWORD error = 0;
    for (;;) {
        DWORD got = 0, written = 0;
        if (!::ReadFile(from.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            error = ::GetLastError();
            break;
        }
        if (got == 0)
            break;
        if (!platform::WriteFile(to.get(), buffer.data(), got, &written) || written != got) {
            error = written != got && ::GetLastError() == 0 ? ERROR_WRITE_FAULT : ::GetLastError();
            break;
        }
    }
    if (!error) {
        FILETIME written = {};
        if (::GetFileTime(from.get(), nullptr, nullptr, &written))
            ::SetFileTime(to.get(), nullptr, nullptr, &written);
        return 0;
    }
    to.reset();
    ::DeleteFileW(base::Utf8ToWide(target).c_str());
    return error;
}

// Moves the log aside under its rotated name, or with `copy` copies it there
// and empties it in place (for a file that others hold open, or whose
// writers keep it). 0 or the error, with nothing changed; *target the name.
// Every rotation, at the start and while running, goes through here.
DWORD MoveAside(const std::string& path, const FILETIME& written, bool copy, std::string* target)
{
    *target = FreeRotatedName(path, written);
    const std::wstring live = base::Utf8ToWide(path);
    if (!copy)
        return ::MoveFileExW(live.c_str(), base::Utf8ToWide(*target).c_str(), 0) ? 0 : ::GetLastError();
    if (const DWORD error = CopyLog(path, *target))
        return error;
    // Emptied through a handle of its own: the writer's handle only appends,
    // so it goes on at the new end.
    const FileHandle file(platform::CreateFileW(live.c_str(), FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES, kAllSharing,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file || !::SetEndOfFile(file.get())) {
        // Never a line in two files: the copy goes again.
        const DWORD error = ::GetLastError();
        ::DeleteFileW(base::Utf8ToWide(*target).c_str());
        return error;
    }
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    ::SetFileTime(file.get(), &now, nullptr, nullptr);
    return 0;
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

// Waits up to `ms` for output in the pipe; false when the pipe is closed.
bool WaitForOutput(HANDLE readEnd, DWORD ms)
{
    const ULONGLONG end = ::GetTickCount64() + ms;
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr))
            return false;
        if (available > 0 || ::GetTickCount64() >= end)
            return true;
        ::Sleep(std::min<DWORD>(kHeldPollMs, ms));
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
        for (;;) {
            // While output is held for a file that cannot be written, it is
            // tried again at its time even when the program writes nothing.
            for (DWORD wait = file->RetryIn(); wait != INFINITE; wait = file->RetryIn()) {
                if (!WaitForOutput(readEnd, wait))
                    break;
                file->RetryHeld();
                DWORD available = 0;
                if (::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0)
                    break;
            }
            if (!::ReadFile(readEnd, buffer.data(), kPipeBuffer, &got, nullptr) || got == 0)
                break;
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
        file->Drain(kLastRetriesMs);
    });
}

struct FileId {
    DWORD volume = 0, high = 0, low = 0;
};

// The identity of the file at `path` (its volume's serial number and its
// index), opened only to read its attributes; false when it cannot be opened.
bool IdentityOf(const std::string& path, FileId* id)
{
    const FileHandle file(::CreateFileW(base::Utf8ToWide(path).c_str(), FILE_READ_ATTRIBUTES, kAllSharing, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!file || !::GetFileInformationByHandle(file.get(), &info))
        return false;
    *id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool SameFile(const std::string& a, const std::string& b)
{
    FileId first, second;
    return IdentityOf(a, &first) && IdentityOf(b, &second) && first.volume == second.volume &&
           first.high == second.high && first.low == second.low;
}
} // namespace

bool MakeFolders(const std::string& path)
{
    for (const std::string& folder : FoldersToMake(path)) {
        if (::CreateDirectoryW(base::Utf8ToWide(folder).c_str(), nullptr))
            continue;
        const DWORD error = ::GetLastError();
        // One that exists, or a share's root or a drive that cannot be made:
        // the open that follows tells what is wrong.
        const DWORD attributes = ::GetFileAttributesW(base::Utf8ToWide(folder).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        ::SetLastError(error);
        return false;
    }
    return true;
}

FileHandle OpenOutput(const std::string& path, const FileOpening& opening, bool inheritable, bool* made)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, inheritable ? TRUE : FALSE};
    const std::wstring name = base::Utf8ToWide(path);
    DWORD disposition = opening.disposition;
    if (disposition == TRUNCATE_EXISTING) {
        // Emptying needs the right to write anywhere, which would undo the
        // appending: empty it with a handle of its own, then append.
        FileHandle truncate(platform::CreateFileW(name.c_str(), GENERIC_WRITE, opening.share, nullptr,
                                                  TRUNCATE_EXISTING, opening.flags, nullptr));
        if (!truncate)
            return truncate;
        disposition = OPEN_EXISTING;
    }
    FileHandle file(platform::CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                          opening.share, &security, disposition, opening.flags, nullptr));
    const DWORD error = ::GetLastError();
    if (made) {
        const bool emptied = opening.disposition == CREATE_ALWAYS || opening.disposition == TRUNCATE_EXISTING;
        *made = file && (emptied || (disposition != OPEN_EXISTING && error != ERROR_ALREADY_EXISTS));
    }
    ::SetLastError(error);
    return file;
}

void RotateAtStart(const std::string& path, const LogPolicy& policy, const LogReport& report)
{
    if (!policy.rotate)
        return;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (::GetFileAttributesExW(base::Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        const ULONGLONG written = FileTimeMs(data.ftLastWriteTime), now = NowMs();
        std::string target;
        // A file that cannot be moved is appended to, and tried again at the next start.
        if (RotatesAtStart(policy, size, now > written ? now - written : 0)) {
            if (const DWORD error = MoveAside(path, data.ftLastWriteTime, policy.copyTruncate, &target);
                error && report)
                report(EVENTLOG_WARNING_TYPE, "cannot rotate the output file " + path + " at the start " +
                                                  ErrorOf(error) + "; it is appended to");
        }
    }
    RemoveOldRotated(path, policy, std::string());
}

LogFile::LogFile(std::string path, const FileOpening& opening, const LogPolicy& policy, LogReport report,
                 std::shared_ptr<RotationRequests> requests)
    : m_path(std::move(path)), m_opening(opening), m_policy(policy), m_report(std::move(report)),
      m_requests(std::move(requests)), m_seen(m_requests ? m_requests->asked.load() : 0)
{
}

void LogFile::Tell(WORD type, const std::string& text) const
{
    if (m_report)
        m_report(type, text);
}

void LogFile::CopyAndTruncate()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_policy.copyTruncate = true;
}

bool LogFile::Open()
{
    std::lock_guard<std::mutex> hold(m_lock);
    RotateAtStart(m_path, m_policy, m_report);
    bool made = false;
    m_file = OpenOutput(m_path, m_opening, false, &made);
    if (!m_file)
        return false;
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(m_file.get(), &size);
    m_size = static_cast<ULONGLONG>(size.QuadPart);
    Began(made);
    return true;
}

void LogFile::Began(bool made)
{
    FILETIME created = {};
    if (!made && m_file && ::GetFileTime(m_file.get(), &created, nullptr, nullptr)) {
        m_began = FileTimeMs(created);
    } else {
        m_began = NowMs();
        if (made && m_policy.WhileRunning())
            MarkCreatedNow(m_path);
    }
    m_beganLocal = LocalOf(m_began);
}

LiveLog LogFile::Live() const
{
    LiveLog live;
    live.size = m_size;
    const ULONGLONG now = NowMs();
    live.ageMs = now > m_began ? now - m_began : 0;
    if (m_lastRotation)
        live.sinceRotationMs = ::GetTickCount64() - m_lastRotation;
    if (m_policy.rotate && m_policy.at != hosted::RotateAt::Never) {
        SYSTEMTIME local = {};
        ::GetLocalTime(&local);
        live.pastBoundary = PassedBoundary(m_policy.at == hosted::RotateAt::Hourly, m_beganLocal, local);
    }
    return live;
}

void LogFile::Write(const char* data, size_t size)
{
    std::lock_guard<std::mutex> hold(m_lock);
    OpenAgainIfPending();
    if (!m_held.empty()) {
        // After what is held, never before it.
        Hold(data, size);
        WriteHeld(false);
        return;
    }
    if (WriteLines(data, size) && m_writeFailing) {
        // All that was held was dropped; this went through.
        WriteHeld(true);
    }
}

bool LogFile::WriteLines(const char* data, size_t size)
{
    bool rotationFailed = false;
    while (size > 0) {
        const char* lineEnd = static_cast<const char*>(memchr(data, '\n', size));
        const size_t firstLine = lineEnd ? static_cast<size_t>(lineEnd - data) + 1 : size;
        // Rotated only between lines, and not again in this write once a
        // rotation failed; a later write tries again.
        if (!rotationFailed && m_file && m_writingTo.empty() && ::GetTickCount64() >= m_rotateRetryAt &&
            RotationDue(firstLine))
            rotationFailed = !RotateTold();
        size_t part = size;
        // The whole lines that fit under the size, at least one; a file
        // already past it (held, or within AppRotateDelay) takes all at once.
        if (!rotationFailed && m_writingTo.empty() && m_policy.rotate && m_policy.online && m_policy.bytes &&
            m_size < m_policy.bytes) {
            const ULONGLONG room = m_policy.bytes - m_size;
            part = WholeLinesLength(data, room < size ? static_cast<size_t>(room) : size);
            if (part == 0)
                part = firstLine;
        }
        DWORD written = 0;
        if (!m_file) {
            Hold(data, size);
            return false;
        }
        if (!platform::WriteFile(m_file.get(), data, static_cast<DWORD>(part), &written) || written == 0) {
            WriteFailed(written == 0 && ::GetLastError() == 0 ? ERROR_WRITE_FAULT : ::GetLastError());
            Hold(data, size);
            return false;
        }
        m_size += written;
        data += written;
        size -= written;
    }
    return true;
}

void LogFile::Hold(const char* data, size_t size)
{
    const size_t room = kHeldOutput > m_held.size() ? kHeldOutput - m_held.size() : 0;
    const size_t kept = size <= room ? size : WholeLinesLength(data, room);
    m_held.append(data, kept);
    m_dropped += LinesIn(data + kept, size - kept);
    if (!m_writeFailing)
        WriteFailed(ERROR_WRITE_FAULT);
}

void LogFile::WriteFailed(DWORD error)
{
    if (!m_writeFailing) {
        m_writeFailing = true;
        m_backoff = kFirstRetryMs;
        Tell(EVENTLOG_ERROR_TYPE, "cannot write to the output file " + m_path + " " + ErrorOf(error) + "; up to " +
                                      std::to_string(kHeldOutput) +
                                      " bytes of its lines are held and written when it can be");
    } else {
        m_backoff = std::min<DWORD>(m_backoff * 2, kLongestRetryMs);
    }
    m_retryAt = ::GetTickCount64() + m_backoff;
}

void LogFile::WriteHeld(bool now)
{
    if (!now && ::GetTickCount64() < m_retryAt)
        return;
    std::string held;
    held.swap(m_held);
    if (!WriteLines(held.data(), held.size()))
        return;
    if (!m_writeFailing)
        return;
    // Over: told once, with what could not be kept.
    Tell(m_dropped ? EVENTLOG_WARNING_TYPE : EVENTLOG_INFORMATION_TYPE,
         "the output file " + m_path + " is written again; " +
             (m_dropped ? std::to_string(m_dropped) + " lines that did not fit in the held output were dropped"
                        : std::string("no line was lost")));
    m_writeFailing = false;
    m_dropped = 0;
    m_backoff = 0;
    m_retryAt = 0;
}

DWORD LogFile::RetryIn()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_held.empty())
        return INFINITE;
    const ULONGLONG now = ::GetTickCount64();
    return m_retryAt > now ? static_cast<DWORD>(m_retryAt - now) : 0;
}

void LogFile::RetryHeld()
{
    std::lock_guard<std::mutex> hold(m_lock);
    OpenAgainIfPending();
    if (!m_held.empty())
        WriteHeld(false);
}

void LogFile::Drain(DWORD ms)
{
    const ULONGLONG end = ::GetTickCount64() + ms;
    for (;;) {
        const DWORD wait = RetryIn();
        if (wait == INFINITE)
            return;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end)
            break;
        ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(wait, end - now)));
        RetryHeld();
    }
    std::lock_guard<std::mutex> hold(m_lock);
    OpenAgainIfPending();
    if (!m_held.empty())
        WriteHeld(true);
    if (m_held.empty())
        return;
    Tell(EVENTLOG_ERROR_TYPE,
         "the output file " + m_path + " could not be written before the program's output ended; " +
             std::to_string(LinesIn(m_held.data(), m_held.size()) + m_dropped) + " lines were dropped");
    m_held.clear();
    m_dropped = 0;
    m_writeFailing = false;
}

bool LogFile::RotationDue(size_t adding)
{
    if (m_requests && m_requests->asked.load() != m_seen) {
        m_seen = m_requests->asked.load();
        return true;
    }
    LiveLog live = Live();
    live.size = m_size > m_skippedSize ? m_size - m_skippedSize : 0;
    return RotatesOnline(m_policy, live, adding);
}

bool LogFile::RotateTold()
{
    if (m_requests && m_requests->around && !m_requests->around(true)) {
        // Skipped: due again only after as much output, or time, once more.
        m_skippedSize = m_size;
        m_began = NowMs();
        m_beganLocal = LocalOf(m_began);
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
    // The live file moves while it stays open, when its sharing lets it; it
    // is then closed only once the new one is open, so no write ever lacks a
    // file. Copied and emptied, it stays the same file.
    const bool copy = m_policy.copyTruncate;
    const bool closeFirst = !copy && !(m_opening.share & FILE_SHARE_DELETE);
    if (closeFirst)
        m_file.reset();
    std::string target;
    if (const DWORD error = MoveAside(m_path, written, copy, &target)) {
        // Held open by another without sharing its deletion, say: it grows on.
        if (closeFirst)
            m_file = OpenOutput(m_path, FileOpening{m_opening.share, OPEN_ALWAYS, m_opening.flags}, false);
        m_rotateRetryAt = ::GetTickCount64() + kRotateRetryMs;
        if (!m_rotateFailing) {
            m_rotateFailing = true;
            const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
            Tell(EVENTLOG_WARNING_TYPE,
                 "cannot rotate the output file " + m_path + " " + ErrorOf(error) +
                     (held ? ": another program holds it without letting it be moved; it grows, and is rotated once "
                             "it can be (AppStdoutCopyAndTruncate or AppStderrCopyAndTruncate copies and empties it "
                             "instead)"
                           : "; it grows, and is rotated once it can be"));
        }
        return false;
    }
    m_lastRotation = ::GetTickCount64();
    if (m_rotateFailing) {
        m_rotateFailing = false;
        Tell(EVENTLOG_INFORMATION_TYPE, "the output file " + m_path + " is rotated again");
    }
    if (copy) {
        m_size = 0;
        m_began = NowMs();
        m_beganLocal = LocalOf(m_began);
        RemoveOldRotated(m_path, m_policy, std::string());
        return true;
    }
    FileHandle next = OpenOutput(m_path, FileOpening{m_opening.share, OPEN_ALWAYS, m_opening.flags}, false);
    if (!next) {
        const DWORD error = ::GetLastError();
        // The output goes on into the moved file until the new one can be made.
        if (closeFirst)
            m_file = OpenOutput(target, FileOpening{m_opening.share, OPEN_EXISTING, m_opening.flags}, false);
        m_writingTo = target;
        if (!m_reopenFailing) {
            m_reopenFailing = true;
            Tell(EVENTLOG_ERROR_TYPE, "cannot make the output file " + m_path + " again after rotating it " +
                                          ErrorOf(error) + "; the output goes on in " + target);
        }
        RemoveOldRotated(m_path, m_policy, m_writingTo);
        return true;
    }
    m_file = std::move(next);
    m_size = 0;
    Began(true);
    RemoveOldRotated(m_path, m_policy, std::string());
    return true;
}

void LogFile::OpenAgainIfPending()
{
    if (m_writingTo.empty() && m_file)
        return;
    MakeFolders(m_path);
    bool made = false;
    FileHandle next = OpenOutput(m_path, FileOpening{m_opening.share, OPEN_ALWAYS, m_opening.flags}, false, &made);
    if (!next) {
        if (!m_file && !m_reopenFailing) {
            m_reopenFailing = true;
            Tell(EVENTLOG_ERROR_TYPE, "cannot open the output file " + m_path + " again " + ErrorOf(::GetLastError()) +
                                          "; its lines are held");
        }
        return;
    }
    m_file = std::move(next);
    m_writingTo.clear();
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(m_file.get(), &size);
    m_size = static_cast<ULONGLONG>(size.QuadPart);
    Began(made);
    if (m_reopenFailing) {
        m_reopenFailing = false;
        Tell(EVENTLOG_INFORMATION_TYPE, "the output file " + m_path + " is open again");
    }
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

    const LogPolicy outPolicy = PolicyOf(settings, false), errPolicy = PolicyOf(settings, true);
    const FileOpening out = {settings.stdoutShareMode, settings.stdoutCreationDisposition,
                             settings.stdoutFlagsAndAttributes};
    const FileOpening err = {settings.stderrShareMode, settings.stderrCreationDisposition,
                             settings.stderrFlagsAndAttributes};
    if (const DWORD error = PrepareOne(settings.stdoutPath, out, outPolicy, outPolicy.NeedsPipe(), &m_stdout)) {
        *what = "the output file " + settings.stdoutPath + " cannot be opened";
        return error;
    }
    // The same file for both, however it is spelt: through one writer, so
    // that a line of one never lands inside a line of the other and the file
    // rotates once. Told by the files' identity: stdout's exists by now.
    if (!settings.stdoutPath.empty() && !settings.stderrPath.empty()) {
        MakeFolders(settings.stderrPath);
        if (SameFile(settings.stdoutPath, settings.stderrPath)) {
            if (m_pumps.empty()) {
                // Handed to the program as it is so far: through the writer now.
                m_stdout.reset();
                if (const DWORD error = PrepareOne(settings.stdoutPath, out, outPolicy, true, &m_stdout)) {
                    *what = "the output file " + settings.stdoutPath + " cannot be opened";
                    return error;
                }
            }
            const std::shared_ptr<LogFile> file = m_pumps.back().file;
            if (errPolicy.copyTruncate)
                file->CopyAndTruncate();
            if (const DWORD error = PipeTo(file, outPolicy.timestamps, &m_stderr)) {
                *what = "the output file " + settings.stderrPath + " cannot be opened";
                return error;
            }
            return 0;
        }
    }
    if (const DWORD error = PrepareOne(settings.stderrPath, err, errPolicy, errPolicy.NeedsPipe(), &m_stderr)) {
        *what = "the output file " + settings.stderrPath + " cannot be opened";
        return error;
    }
    return 0;
}

DWORD OutputRedirection::PipeTo(const std::shared_ptr<LogFile>& file, bool timestamps, FileHandle* childEnd)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, kPipeBuffer))
        return ::GetLastError();
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    childEnd->reset(writeEnd);
    m_pumps.push_back({KernelHandle(readEnd), file, timestamps});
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
    // A folder that cannot be made shows as the open's own error.
    MakeFolders(path);
    if (!viaPipe) {
        RotateAtStart(path, policy, m_report);
        *childEnd = OpenOutput(path, opening, true);
        return *childEnd ? 0 : ::GetLastError();
    }
    auto file = std::make_shared<LogFile>(path, opening, policy, m_report, m_requests);
    if (!file->Open())
        return ::GetLastError();
    return PipeTo(file, policy.timestamps, childEnd);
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
