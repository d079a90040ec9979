#pragma once
// A password on its way to the SCM: held in one buffer that is wiped when the
// object goes, never copied, never shown or logged. It is kept in UTF-16, the
// form the SCM stores, so that no character of it passes through the ANSI code
// page on the way.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

namespace scm
{
// The allocator is a parameter so that a test can watch every buffer the
// password passes through; the program uses the standard one.
template <typename Allocator = std::allocator<wchar_t>> class BasicSecret
{
  public:
    BasicSecret() = default;
    ~BasicSecret() { Wipe(); }
    BasicSecret(const BasicSecret&) = delete;
    BasicSecret& operator=(const BasicSecret&) = delete;
    BasicSecret(BasicSecret&& other) noexcept : m_text(std::move(other.m_text)) { other.m_text.clear(); }
    BasicSecret& operator=(BasicSecret&& other) noexcept
    {
        if (this != &other) {
            Wipe();
            m_text = std::move(other.m_text);
            other.m_text.clear();
        }
        return *this;
    }

    // The text of a window (an edit box), read straight into the buffer.
    static BasicSecret FromWindow(HWND window)
    {
        BasicSecret secret;
        const int length = ::GetWindowTextLengthW(window);
        secret.m_text.assign(static_cast<size_t>(length) + 1, L'\0');
        ::GetWindowTextW(window, secret.m_text.data(), length + 1);
        return secret;
    }
    // For a line of standard input: takes the UTF-8 bytes (a byte-order mark
    // before them is skipped), decodes them into the buffer and wipes the
    // caller's copy whatever the outcome. ERROR_NO_UNICODE_TRANSLATION, with
    // an empty secret, when the bytes are not UTF-8; no text is an empty one.
    static DWORD Take(char* utf8, BasicSecret* secret)
    {
        secret->Wipe();
        const size_t length = utf8 ? strlen(utf8) : 0;
        const size_t skipped = HasUtf8Mark(utf8, length) ? 3 : 0;
        // The whole room, terminator included, taken and zeroed before the
        // first character is decoded: a buffer that grew afterwards would be
        // freed unwiped, and the room the text does not fill stays zeros.
        // UTF-16 never needs more units than UTF-8 has bytes.
        secret->m_text.assign(length - skipped + 1, L'\0');
        DWORD error = ERROR_SUCCESS;
        int units = 0;
        if (length > skipped) {
            const int bytes = static_cast<int>(length - skipped);
            units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8 + skipped, bytes, nullptr, 0);
            if (units <= 0)
                error = ERROR_NO_UNICODE_TRANSLATION;
            else
                ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8 + skipped, bytes, secret->m_text.data(),
                                      units);
        }
        if (error != ERROR_SUCCESS) {
            secret->Wipe();
            units = 0;
        }
        // Shrinking keeps the buffer: the terminator is among the zeros.
        secret->m_text.resize(static_cast<size_t>(units) + 1);
        if (utf8)
            ::SecureZeroMemory(utf8, length);
        return error;
    }

    bool IsEmpty() const { return m_text.empty() || m_text[0] == L'\0'; }
    const wchar_t* get() const { return m_text.empty() ? L"" : m_text.data(); }
    bool Equals(const BasicSecret& other) const { return wcscmp(get(), other.get()) == 0; }

    void Wipe()
    {
        if (!m_text.empty())
            ::SecureZeroMemory(m_text.data(), m_text.size() * sizeof(wchar_t));
        m_text.clear();
    }

  private:
    static bool HasUtf8Mark(const char* text, size_t length)
    {
        return length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
               static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
    }

    std::vector<wchar_t, Allocator> m_text;
};

using Secret = BasicSecret<>;

} // namespace scm
