#pragma once
// The calls that make and write the host's output files, each as the kernel32
// function of the same name, so that the tests can make them fail (a full
// disk cannot be had under Wine).
#include <windows.h>

namespace platform
{

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written);

} // namespace platform
