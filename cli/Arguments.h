#pragma once
// korvaldc's arguments and secrets, taken where the system keeps them.
#include <windows.h>

#include <string>
#include <vector>

namespace cli
{

struct CommandLine {
    std::vector<std::string> arguments;     // in the ANSI code page, program name left out
    std::vector<std::string> utf8Arguments; // the same in UTF-8, every character kept
    // 0 when every argument converted; else the 1-based position of the first
    // argument with a character the ANSI code page lacks.
    size_t unconvertible = 0;
};

// The arguments as the C runtime split them in UTF-16 (program name first),
// each converted to UTF-8 and to the code page, there without best-fit
// guesses: a character the code page lacks is reported, never replaced by a
// look-alike that names something else.
CommandLine ReadCommandLine(int argc, wchar_t** argv);

// One line of standard input, the line end left out, in a buffer that wipes
// itself. False when standard input is closed, empty or a console (nobody is
// asked to type), or the line is longer than kMaxPasswordLength.
class PasswordLine
{
  public:
    PasswordLine() = default;
    ~PasswordLine() { Wipe(); }
    PasswordLine(const PasswordLine&) = delete;
    PasswordLine& operator=(const PasswordLine&) = delete;

    const char* c_str() const { return m_text.c_str(); }
    // The bytes themselves, for Secret::Take, which wipes them.
    char* data() { return m_text.data(); }
    bool empty() const { return m_text.empty(); }
    void Wipe();

    friend bool ReadPasswordLine(PasswordLine& secret, DWORD& error);

  private:
    std::string m_text;
};

const size_t kMaxPasswordLength = 32767;

// Reads the line; on failure `error` says why: ERROR_HANDLE_EOF (nothing to
// read), ERROR_INSUFFICIENT_BUFFER (too long) or the read's own error.
bool ReadPasswordLine(PasswordLine& secret, DWORD& error);

} // namespace cli
