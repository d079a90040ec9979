#pragma once
// Where a hosted program's output goes. Without rotation the program gets the
// file itself (appended to, no copy through the host); with rotation it gets a
// pipe, and a thread of the host appends what comes through it to the file,
// moving it to "<name>.1" (and older copies one up) once it would pass the size.
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/UniqueHandle.h"

namespace host
{

using base::FileHandle;
using base::KernelHandle;

// Opens a file for appending, shared so that others can read, move and delete it.
FileHandle OpenAppend(const std::string& path, bool inheritable);

// One log file with its rotation; shared by stdout and stderr when both name it.
class RotatingFile
{
  public:
    RotatingFile(std::string path, DWORD rotateBytes, DWORD keepFiles);
    // False when the file cannot be opened (the reason in GetLastError).
    bool Open();
    void Write(const char* data, DWORD size);
    // Moves the file to "<name>.1" when it has reached the size already.
    void RotateIfFull();

  private:
    void Rotate();

    std::mutex m_lock;
    std::string m_path;
    DWORD m_rotateBytes;
    DWORD m_keepFiles;
    FileHandle m_file;
    ULONGLONG m_size = 0;
};

// The standard output and error handles of one run of the program, and the
// threads that copy them when they go through pipes.
class OutputRedirection
{
  public:
    OutputRedirection() = default;
    ~OutputRedirection();
    OutputRedirection(const OutputRedirection&) = delete;
    OutputRedirection& operator=(const OutputRedirection&) = delete;

    // Sets up both streams; an empty path discards the stream. Returns 0 or the
    // error of the file that could not be opened (its name in *failedPath).
    DWORD Prepare(const std::string& stdoutPath, const std::string& stderrPath, DWORD rotateBytes, DWORD keepFiles,
                  std::string* failedPath);
    // Null for a stream that has no handle.
    HANDLE Stdout() const { return m_stdout ? m_stdout.get() : nullptr; }
    HANDLE Stderr() const { return m_stderr ? m_stderr.get() : nullptr; }
    // After the program was created: our copies of its ends are closed and the
    // copying begins.
    void Started();
    // Waits for the copying to end (every writer gone).
    void Finish();

  private:
    DWORD PrepareOne(const std::string& path, DWORD rotateBytes, DWORD keepFiles, FileHandle* childEnd,
                     std::string* failedPath);

    // A file, or the write end of a pipe.
    FileHandle m_stdout;
    FileHandle m_stderr;
    struct Pump {
        KernelHandle readEnd;
        std::shared_ptr<RotatingFile> file;
    };
    std::vector<Pump> m_pumps;
    std::vector<std::thread> m_threads;
};

} // namespace host
