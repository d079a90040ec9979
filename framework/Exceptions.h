#pragma once
// No C++ exception may unwind through a Win32 callback: every callback runs its
// body through GuardCallback, which stops the exception there.
#include <windows.h>

#include <exception>

template <class Body> bool GuardCallback(Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ::OutputDebugStringA(e.what());
    } catch (...) {
        ::OutputDebugStringA("unknown exception stopped at a window callback");
    }
    return false;
}
