#pragma once
// Where a hosted program's input comes from and its output goes. A stream
// whose file needs nothing of the host gets the file itself (no copy through
// the host). With time stamps, rotation while running, or one file for both
// streams, it gets a pipe, and a thread of the host writes what comes through
// it to the file in whole lines, rotating the file between lines.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/UniqueHandle.h"
#include "host/LogPolicy.h"
#include "host/LogRules.h"
#include "services/hosting/HostedSettings.h"

namespace host
{

using base::FileHandle;
using base::KernelHandle;

// How a standard handle's file is opened (the CreateFile arguments the
// service's values give).
struct FileOpening {
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    DWORD disposition = OPEN_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
};

// Where the output's writer tells of a failure, once, and of its end: the
// host's event lines (EVENTLOG_ERROR_TYPE, _WARNING_TYPE, _INFORMATION_TYPE).
using LogReport = std::function<void(WORD type, const std::string& text)>;

// Output held while its file cannot be written, per log: whole lines up to
// this many bytes; what does not fit is dropped and counted.
const size_t kHeldOutput = 1 << 20;
// The first retry of held output, and the longest wait between two: each
// failed retry doubles the wait.
const DWORD kFirstRetryMs = 100;
const DWORD kLongestRetryMs = 10000;
// When the program's output has ended, held output is tried this long at most.
const DWORD kLastRetriesMs = 2000;

// Makes the missing folders of the file's path (FoldersToMake); false with
// the reason in GetLastError when one cannot be made.
bool MakeFolders(const std::string& path);

// Opens an output file for appending (CREATE_ALWAYS and TRUNCATE_EXISTING
// empty it first). *made (when given) says whether the file is new or was emptied.
FileHandle OpenOutput(const std::string& path, const FileOpening& opening, bool inheritable, bool* made = nullptr);

// Shared by the host and the log files of every run: the rotations the rotate
// control asks for, and what is told around each rotation while the program
// runs (before it, where false skips it, and after it).
struct RotationRequests {
    std::atomic<unsigned> asked{0}; // one more for each rotate control
    std::function<bool(bool before)> around;
};

// One log file with its rotation; shared by stdout and stderr when both name it.
class LogFile
{
  public:
    LogFile(std::string path, const FileOpening& opening, const LogPolicy& policy, LogReport report,
            std::shared_ptr<RotationRequests> requests = nullptr);
    // Rotates the file when it is due at the program's start, then opens it.
    // False when it cannot be opened (the reason in GetLastError).
    bool Open();
    // Writes data that ends a line (or a part held too long), rotating
    // before it when the file is due. A write that fails keeps the data (up
    // to kHeldOutput) and tries again after a back-off; a move that fails
    // leaves the file growing and is tried again later; a new file that
    // cannot be made leaves the output in the moved one.
    void Write(const char* data, size_t size);
    // Milliseconds until held output is tried again; INFINITE when none is held.
    DWORD RetryIn();
    // Tries held output again once its back-off has passed.
    void RetryHeld();
    // At the end of the output: tries what is held until it is written or
    // `ms` have passed, and tells how many lines are lost.
    void Drain(DWORD ms);
    // A stream sharing this file asks for its copy and truncate.
    void CopyAndTruncate();

  private:
    // The parts of Write, with m_lock held. True when all of it was written.
    bool WriteLines(const char* data, size_t size);
    void Hold(const char* data, size_t size);
    void WriteHeld(bool now);
    void WriteFailed(DWORD error);
    // The one rotation while the program runs: the live file moved (or copied
    // and emptied) aside and a new one begun.
    bool Rotate();
    // A rotation asked for by the control or due by the policy, told around.
    bool RotationDue(size_t adding);
    bool RotateTold();
    void OpenAgainIfPending();
    // The live file was opened: its age counts from its creation, or from now
    // for a file made or emptied now.
    void Began(bool made);
    LiveLog Live() const;
    void Tell(WORD type, const std::string& text) const;

    std::mutex m_lock;
    std::string m_path;
    FileOpening m_opening;
    LogPolicy m_policy;
    LogReport m_report;
    FileHandle m_file;
    std::string m_writingTo; // the file m_file writes to, while it is not m_path
    ULONGLONG m_size = 0;
    ULONGLONG m_began = 0;         // the live file's creation, ms of FILETIME (UTC)
    SYSTEMTIME m_beganLocal = {};  // the same in local time
    ULONGLONG m_lastRotation = 0;  // tick count of this host's last rotation; 0: none
    ULONGLONG m_rotateRetryAt = 0; // tick count before which a failed move is not tried again
    std::string m_held;            // output not yet written, whole lines in order
    ULONGLONG m_dropped = 0;       // lines that did not fit in m_held
    ULONGLONG m_retryAt = 0;       // tick count of the next try of m_held
    DWORD m_backoff = 0;
    // Each failure is told once, and again when it is over.
    bool m_writeFailing = false;
    bool m_rotateFailing = false;
    bool m_reopenFailing = false;
    std::shared_ptr<RotationRequests> m_requests;
    unsigned m_seen = 0;         // the requests taken
    ULONGLONG m_skippedSize = 0; // the size at a skipped rotation: counted from there
};

// Rotates the log at `path` when it is due at the program's start, and
// removes the rotated files its policy no longer keeps. A rotation that fails
// is told through `report`.
void RotateAtStart(const std::string& path, const LogPolicy& policy, const LogReport& report);

// The standard handles of one run of the program, and the threads that copy
// its output when it goes through pipes.
class OutputRedirection
{
  public:
    OutputRedirection() = default;
    ~OutputRedirection();
    OutputRedirection(const OutputRedirection&) = delete;
    OutputRedirection& operator=(const OutputRedirection&) = delete;

    // Where the writers tell of their failures; before Prepare.
    void ReportTo(LogReport report) { m_report = std::move(report); }
    // Sets up the three streams: stdin from AppStdin (NUL when empty), the
    // outputs to AppStdout and AppStderr (discarded when empty), their
    // folders made first. Two names of one file (told by the open files'
    // identity, not their text) get one writer. Returns 0 or the error of the
    // file that could not be opened, with what failed in *what.
    DWORD Prepare(const hosted::Settings& settings, std::string* what,
                  std::shared_ptr<RotationRequests> requests = nullptr);
    // Null for a stream that has no handle.
    HANDLE Stdin() const { return m_stdin ? m_stdin.get() : nullptr; }
    HANDLE Stdout() const { return m_stdout ? m_stdout.get() : nullptr; }
    HANDLE Stderr() const { return m_stderr ? m_stderr.get() : nullptr; }
    // After the program was created: our copies of its ends are closed and the
    // copying begins.
    void Started();
    // Waits for the copying to end (every writer gone).
    void Finish();

  private:
    DWORD PrepareOne(const std::string& path, const FileOpening& opening, const LogPolicy& policy, bool viaPipe,
                     FileHandle* childEnd);
    std::shared_ptr<RotationRequests> m_requests;
    // A pipe whose read end copies into `file`; its write end in *childEnd.
    DWORD PipeTo(const std::shared_ptr<LogFile>& file, bool timestamps, FileHandle* childEnd);

    LogReport m_report;
    FileHandle m_stdin;
    // A file, or the write end of a pipe.
    FileHandle m_stdout;
    FileHandle m_stderr;
    struct Pump {
        KernelHandle readEnd;
        std::shared_ptr<LogFile> file;
        bool timestamps;
    };
    std::vector<Pump> m_pumps;
    std::vector<std::thread> m_threads;
};

} // namespace host
