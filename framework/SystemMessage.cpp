#include "framework/SystemMessage.h"

#include "base/UniqueHandle.h"

CString GetSystemErrorText(DWORD code)
{
    char* buffer = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0, nullptr);
    // What FORMAT_MESSAGE_ALLOCATE_BUFFER hands out goes back with LocalFree.
    const base::LocalMemory owned(buffer);
    CString text;
    if (length != 0 && owned)
        text = CString(buffer, static_cast<int>(length));
    if (text.IsEmpty())
        text.Format("Error %lu", code);
    return text;
}
