#include "cli/Arguments.h"

#include "base/Utf8.h"

namespace cli
{

namespace
{
// Wipes a buffer the compiler may not drop as a dead store.
void WipeBytes(void* data, size_t size)
{
    ::SecureZeroMemory(data, size);
}
} // namespace

CommandLine ReadCommandLine(int argc, wchar_t** argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const int length = static_cast<int>(wcslen(argv[i]));
        std::string text;
        BOOL lossy = FALSE;
        if (length > 0) {
            const int size =
                ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, argv[i], length, nullptr, 0, nullptr, &lossy);
            text.assign(static_cast<size_t>(size > 0 ? size : 0), '\0');
            if (size > 0)
                ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, argv[i], length, &text[0], size, nullptr, &lossy);
            else
                lossy = TRUE;
        }
        if (lossy && line.unconvertible == 0)
            line.unconvertible = static_cast<size_t>(i);
        line.arguments.push_back(text);
        line.utf8Arguments.push_back(base::WideToUtf8(std::wstring(argv[i], static_cast<size_t>(length))));
    }
    return line;
}

void PasswordLine::Wipe()
{
    if (!m_text.empty())
        WipeBytes(&m_text[0], m_text.size());
    m_text.clear();
}

bool ReadPasswordLine(PasswordLine& secret, DWORD& error)
{
    secret.Wipe();
    // Room for the longest line, taken once, so the text is never copied into
    // a grown buffer that would be freed unwiped.
    secret.m_text.reserve(kMaxPasswordLength + 1);
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    // No input, or a console: korvaldc never waits for someone to type.
    if (input == nullptr || input == INVALID_HANDLE_VALUE || ::GetFileType(input) == FILE_TYPE_CHAR) {
        error = ERROR_HANDLE_EOF;
        return false;
    }
    // What follows the line is read and dropped: nobody else reads our input.
    char chunk[512];
    bool sawAny = false, lineEnded = false, tooLong = false;
    while (!lineEnded) {
        DWORD read = 0;
        if (!::ReadFile(input, chunk, sizeof(chunk), &read, nullptr)) {
            const DWORD readError = ::GetLastError();
            // A pipe whose writer is gone is the end of the input.
            if (readError != ERROR_BROKEN_PIPE && readError != ERROR_HANDLE_EOF) {
                WipeBytes(chunk, sizeof(chunk));
                secret.Wipe();
                error = readError;
                return false;
            }
            read = 0;
        }
        if (read == 0)
            break;
        sawAny = true;
        for (DWORD i = 0; i < read && !lineEnded; ++i) {
            if (chunk[i] == '\n')
                lineEnded = true;
            else if (secret.m_text.size() < kMaxPasswordLength)
                secret.m_text.push_back(chunk[i]);
            else
                tooLong = true;
        }
        WipeBytes(chunk, sizeof(chunk));
        if (tooLong)
            break;
    }
    if (tooLong) {
        secret.Wipe();
        error = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    if (!secret.m_text.empty() && secret.m_text.back() == '\r') {
        secret.m_text.back() = '\0';
        secret.m_text.pop_back();
    }
    if (!sawAny) {
        error = ERROR_HANDLE_EOF;
        return false;
    }
    return true;
}

} // namespace cli
