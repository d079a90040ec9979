#include "platform/Files.h"

#include "platform/Faults.h"

namespace platform
{

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile)
{
    DWORD error = 0;
    if (detail::ShouldFail(Call::CreateFile, &error)) {
        ::SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written)
{
    DWORD error = 0;
    if (detail::ShouldFail(Call::WriteFile, &error)) {
        *written = 0;
        ::SetLastError(error);
        return FALSE;
    }
    return ::WriteFile(file, data, size, written, nullptr);
}

} // namespace platform
