#include "base/SystemLibraries.h"

#include <delayimp.h>

namespace base
{
namespace
{
// The delay-load helper asks this before it loads a library itself (by bare
// name, through LoadLibraryA): the library comes from System32 instead.
FARPROC WINAPI LoadDelayedLibrary(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll)
        return nullptr;
    wchar_t name[MAX_PATH] = {};
    if (!::MultiByteToWideChar(CP_ACP, 0, info->szDll, -1, name, MAX_PATH))
        return nullptr;
    return reinterpret_cast<FARPROC>(LoadSystemLibrary(name));
}
} // namespace

void LoadLibrariesFromSystem32()
{
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    __pfnDliNotifyHook2 = LoadDelayedLibrary;
}

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace base
