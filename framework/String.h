#pragma once
// A thin single-byte string with the handful of operations the windows use.
#include <cstdarg>
#include <string>

class CString
{
  public:
    CString() = default;
    CString(const char* text) : m_str(text ? text : "") {}
    CString(const char* text, int length) : m_str(text, static_cast<size_t>(length)) {}
    CString(const std::string& text) : m_str(text) {}

    operator const char*() const { return m_str.c_str(); }
    const char* GetString() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char operator[](int index) const { return m_str[static_cast<size_t>(index)]; }

    CString& operator=(const char* text)
    {
        m_str = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_str += other.m_str;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        m_str += text ? text : "";
        return *this;
    }
    CString& operator+=(char c)
    {
        m_str += c;
        return *this;
    }

    CString Mid(int first) const { return CString(m_str.substr(static_cast<size_t>(first))); }
    int CompareNoCase(const char* other) const;
    void Format(const char* format, ...);

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_str + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_str); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }

  private:
    std::string m_str;
};
