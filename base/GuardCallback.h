#pragma once
// No C++ exception may unwind through a Win32 callback (a window or dialog
// procedure, a service main or control handler, a thread entry, an enumeration
// callback): each runs its body through GuardCallback, which stops the
// exception there and tells the debugger.
#include <windows.h>

#include <exception>

namespace base
{

template <class Body> bool GuardCallback(Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ::OutputDebugStringA(e.what());
    } catch (...) {
        ::OutputDebugStringA("unknown exception stopped at a callback");
    }
    return false;
}

} // namespace base
