#include "integration/StreamCapture.h"

#include <fcntl.h>
#include <io.h>

namespace harness
{

StreamCapture::StreamCapture(FILE* stream) : m_stream(stream)
{
    char folder[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, folder);
    ::GetTempFileNameA(folder, "kvc", 0, m_path);
    std::fflush(m_stream);
    m_saved = _dup(_fileno(m_stream));
    m_file = std::fopen(m_path, "w+b");
    if (m_file)
        _dup2(_fileno(m_file), _fileno(m_stream));
}

StreamCapture::~StreamCapture()
{
    Restore();
    ::DeleteFileA(m_path);
}

std::string StreamCapture::Text()
{
    Restore();
    std::string text;
    if (FILE* file = std::fopen(m_path, "rb")) {
        char buffer[512];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    std::string lines;
    for (char c : text)
        if (c != '\r')
            lines += c;
    return lines;
}

void StreamCapture::Restore()
{
    if (m_saved < 0)
        return;
    std::fflush(m_stream);
    _dup2(m_saved, _fileno(m_stream));
    _close(m_saved);
    m_saved = -1;
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

} // namespace harness
