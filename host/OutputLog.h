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

// Opens an output file for appending (CREATE_ALWAYS and TRUNCATE_EXISTING
// empty it first).
FileHandle OpenOutput(const std::string& path, const FileOpening& opening, bool inheritable);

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
    LogFile(std::string path, const FileOpening& opening, const LogPolicy& policy,
            std::shared_ptr<RotationRequests> requests = nullptr);
    // Rotates the file when it is due at the program's start, then opens it.
    // False when it cannot be opened (the reason in GetLastError).
    bool Open();
    // Writes data that ends a line (or a part held too long), rotating
    // before it when the file is due. Nothing is dropped: a move that fails
    // leaves the file growing and is tried again at the next write; a new
    // file that cannot be made leaves the output in the moved one.
    void Write(const char* data, size_t size);

  private:
    bool Rotate();
    // A rotation asked for by the control or due by the policy, told around.
    bool RotationDue(size_t adding);
    bool RotateTold();
    void OpenAgainIfPending();
    ULONGLONG AgeMs() const;

    std::mutex m_lock;
    std::string m_path;
    FileOpening m_opening;
    LogPolicy m_policy;
    FileHandle m_file;
    std::string m_writingTo; // the file m_file writes to, while it is not m_path
    ULONGLONG m_size = 0;
    ULONGLONG m_began = 0; // tick count when the live file was begun
    std::shared_ptr<RotationRequests> m_requests;
    unsigned m_seen = 0;         // the requests taken
    ULONGLONG m_skippedSize = 0; // the size at a skipped rotation: counted from there
};

// Rotates the log at `path` when it is due at the program's start, and
// removes the rotated files its policy no longer keeps.
void RotateAtStart(const std::string& path, const LogPolicy& policy);

// The standard handles of one run of the program, and the threads that copy
// its output when it goes through pipes.
class OutputRedirection
{
  public:
    OutputRedirection() = default;
    ~OutputRedirection();
    OutputRedirection(const OutputRedirection&) = delete;
    OutputRedirection& operator=(const OutputRedirection&) = delete;

    // Sets up the three streams: stdin from AppStdin (NUL when empty), the
    // outputs to AppStdout and AppStderr (discarded when empty). Returns 0 or
    // the error of the file that could not be opened, with what failed in *what.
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
