#pragma once
// A password on its way to the SCM: held in one buffer that is wiped when the
// object goes, never copied, never shown or logged.
#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

// The allocator is a parameter so that a test can watch every buffer the
// password passes through; the program uses the standard one.
template <typename Allocator = std::allocator<char>> class BasicSecret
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
        const int length = ::GetWindowTextLengthA(window);
        secret.m_text.assign(static_cast<size_t>(length) + 1, '\0');
        ::GetWindowTextA(window, secret.m_text.data(), length + 1);
        return secret;
    }
    // For a command line: takes the bytes and wipes the caller's copy.
    static BasicSecret Take(char* text)
    {
        BasicSecret secret;
        const size_t length = text ? strlen(text) : 0;
        // The whole room, terminator included, taken before the first byte is
        // copied: a buffer that grew afterwards would be freed unwiped.
        secret.m_text.reserve(length + 1);
        secret.m_text.assign(text, text + length);
        secret.m_text.push_back('\0');
        if (text)
            ::SecureZeroMemory(text, length);
        return secret;
    }

    bool IsEmpty() const { return m_text.empty() || m_text[0] == '\0'; }
    const char* get() const { return m_text.empty() ? "" : m_text.data(); }
    bool Equals(const BasicSecret& other) const { return strcmp(get(), other.get()) == 0; }

    void Wipe()
    {
        if (!m_text.empty())
            ::SecureZeroMemory(m_text.data(), m_text.size());
        m_text.clear();
    }

  private:
    std::vector<char, Allocator> m_text;
};

using Secret = BasicSecret<>;
