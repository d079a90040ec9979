#pragma once
// A password on its way to the SCM: held in one buffer that is wiped when the
// object goes, never copied, never shown or logged.
#include <windows.h>

#include <cstring>
#include <vector>

class Secret
{
  public:
    Secret() = default;
    ~Secret() { Wipe(); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret(Secret&& other) noexcept : m_text(std::move(other.m_text)) { other.m_text.clear(); }
    Secret& operator=(Secret&& other) noexcept
    {
        if (this != &other) {
            Wipe();
            m_text = std::move(other.m_text);
            other.m_text.clear();
        }
        return *this;
    }

    // The text of a window (an edit box), read straight into the buffer.
    static Secret FromWindow(HWND window)
    {
        Secret secret;
        const int length = ::GetWindowTextLengthA(window);
        secret.m_text.assign(static_cast<size_t>(length) + 1, '\0');
        ::GetWindowTextA(window, secret.m_text.data(), length + 1);
        return secret;
    }
    // For a command line: takes the bytes and wipes the caller's copy.
    static Secret Take(char* text)
    {
        Secret secret;
        if (text) {
            const size_t length = strlen(text);
            secret.m_text.assign(text, text + length);
            ::SecureZeroMemory(text, length);
        }
        secret.m_text.push_back('\0');
        return secret;
    }

    bool IsEmpty() const { return m_text.empty() || m_text[0] == '\0'; }
    const char* get() const { return m_text.empty() ? "" : m_text.data(); }
    bool Equals(const Secret& other) const { return strcmp(get(), other.get()) == 0; }

    void Wipe()
    {
        if (!m_text.empty())
            ::SecureZeroMemory(m_text.data(), m_text.size());
        m_text.clear();
    }

  private:
    std::vector<char> m_text;
};
