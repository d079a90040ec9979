#include "about/LinkOpener.h"

#include <shellapi.h>

#include <cstring>
#include <string>

#include "about/LinkCommandLine.h"
#include "about/LinkError.h"
#include "framework/MessageBox.h"
#include "platform/Registry.h"

LONG ReadRegistryDefault(HKEY root, const char* subKey, char* out)
{
    platform::RegKey key;
    const LONG opened = platform::RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE, key.put());
    if (opened != ERROR_SUCCESS)
        return opened;

    char value[kRegistryValueBuffer] = {};
    LONG size = kRegistryValueBuffer;
    const LONG read = platform::RegQueryValueA(key.get(), nullptr, value, &size);
    if (read != ERROR_SUCCESS)
        return read;
    // A value stored without its NUL that fills the whole buffer has no end we
    // could trust; shorter ones end in the zeroed rest of the buffer.
    if (!memchr(value, '\0', sizeof value))
        return ERROR_MORE_DATA;
    lstrcpyA(out, value);
    return ERROR_SUCCESS;
}

int OpenLink(const char* target, int showCommand)
{
    const int shellResult = static_cast<int>(
        reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, "open", target, nullptr, nullptr, showCommand)));
    if (shellResult > HINSTANCE_ERROR)
        return shellResult;

    // The shell could not open it: use the browser registered for .htm files.
    char buffer[kRegistryValueBuffer];
    if (ReadRegistryDefault(HKEY_CLASSES_ROOT, ".htm", buffer) != ERROR_SUCCESS)
        return shellResult;
    const std::string commandKey = std::string(buffer) + "\\shell\\open\\command";
    if (ReadRegistryDefault(HKEY_CLASSES_ROOT, commandKey.c_str(), buffer) != ERROR_SUCCESS)
        return shellResult;

    std::string commandLine;
    if (!BuildLinkCommandLine(buffer, target, commandLine))
        return shellResult;
    return static_cast<int>(::WinExec(commandLine.c_str(), static_cast<UINT>(showCommand)));
}

void ReportLinkError(int code)
{
    AfxMessageBox(LinkErrorMessage(code), MB_ICONEXCLAMATION | MB_OK, 0);
}
