#pragma once
// The text encodings korvaldc meets: the ANSI code page of the SCM's and the
// registry's narrow calls, UTF-16 of the wide calls and of a console, and
// UTF-8, in which it writes to a pipe or a file.
#include <windows.h>

#include <string>

namespace base
{

// Text of the ANSI code page as UTF-8.
std::string AnsiToUtf8(const std::string& text);
// UTF-16 as UTF-8.
std::string WideToUtf8(const std::wstring& text);
// UTF-8 as UTF-16; a malformed sequence becomes U+FFFD, as a console shows it.
std::wstring Utf8ToWide(const std::string& text);
// UTF-8 as text of the ANSI code page, without best-fit guesses; false when
// the text is not UTF-8 or has a character the code page lacks.
bool Utf8ToAnsi(const std::string& text, std::string* ansi);
// Two UTF-8 names the same without regard to case, as Windows compares the
// names of files and of environment variables (ordinal, each letter upper-cased).
bool SameName(const std::string& a, const std::string& b);

} // namespace base
