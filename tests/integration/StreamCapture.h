#pragma once
// A C runtime stream (standard output or error) into a file of its own while
// the capture lives, for the verbs korvaldc runs in-process.
#include <windows.h>

#include <cstdio>
#include <string>

namespace harness
{

class StreamCapture
{
  public:
    explicit StreamCapture(FILE* stream);
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    // What was written, line ends as "\n"; the stream is itself again.
    std::string Text();

  private:
    void Restore();

    FILE* m_stream;
    char m_path[MAX_PATH] = {};
    int m_saved = -1;
    FILE* m_file = nullptr;
};

} // namespace harness
