#include "cli/Output.h"

#include <io.h>

#include <cstdio>

namespace
{
// True when the stream is a console. Asked once per stream: the answer does
// not change while korvaldc runs, and a long listing asks for every line.
bool IsConsole(FILE* stream)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

bool StreamIsConsole(FILE* stream)
{
    static const bool output = IsConsole(stdout);
    static const bool error = IsConsole(stderr);
    return stream == stdout ? output : error;
}

// A console takes UTF-16; every other target the UTF-8 bytes, line ends as the
// C runtime writes them ("\r\n").
void Write(FILE* stream, const std::string& text)
{
    if (StreamIsConsole(stream)) {
        std::wstring wide;
        for (wchar_t c : base::Utf8ToWide(text)) {
            if (c == L'\n')
                wide += L'\r';
            wide += c;
        }
        std::fflush(stream);
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
} // namespace

void PrintLine(const std::string& text)
{
    Write(stdout, text + "\n");
}

void PrintError(const std::string& message)
{
    Write(stderr, FlattenMessage(message) + "\n");
}

int Fail(DWORD code, const std::string& message)
{
    PrintError(message);
    return static_cast<int>(code);
}

void PrintText(const std::string& text)
{
    Write(stdout, text);
}

void PrintTextToError(const std::string& text)
{
    Write(stderr, text);
}

void PrintWritableWarnings(const std::vector<audit::Row>& rows)
{
    for (const audit::Row& row : rows)
        PrintError(AnsiToUtf8(audit::WritablePathWarning(row)));
}
