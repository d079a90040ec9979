// korvaldc-checked: korvaldc's own entry point over the platform layer's test
// variant, which refuses every call a handle was not opened for, as Windows
// does, and records per handle the rights asked and the rights its calls used.
// Built with the tests only, never named korvaldc.exe. Before korvaldc's main
// runs, the environment chooses:
//   KORVALD_CHECKED_AS      administrator (the default), standard-user, or
//                           protected:NAME (a service that grants nobody more
//                           than query status and config)
//   KORVALD_CHECKED_RECORD  the file each handle's line is appended to as it
//                           is closed; unset, "<this program>-<process id>.rights"
//                           beside it (a service host is started by the
//                           service manager, whose environment the test cannot set)
//   KORVALD_CHECKED_KEEP    1: the extended items and the security descriptor
//                           kept as Windows keeps them (SetKeepExtendedConfig),
//                           for this process's own calls
#include <windows.h>

#include <string>

#include "platform/Faults.h"

namespace
{
std::wstring Variable(const wchar_t* name)
{
    wchar_t value[4096];
    const DWORD length = ::GetEnvironmentVariableW(name, value, ARRAYSIZE(value));
    return length > 0 && length < ARRAYSIZE(value) ? std::wstring(value, length) : std::wstring();
}

std::wstring DefaultRecord()
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring record(path, length < MAX_PATH ? length : 0);
    const size_t dot = record.rfind(L'.');
    if (dot != std::wstring::npos)
        record.resize(dot);
    return record + L"-" + std::to_wstring(::GetCurrentProcessId()) + L".rights";
}

struct CheckedMode {
    CheckedMode()
    {
        const std::wstring as = Variable(L"KORVALD_CHECKED_AS");
        const std::wstring protectedPrefix = L"protected:";
        if (as == L"standard-user")
            platform::SetStandardUser(true);
        else if (as.compare(0, protectedPrefix.size(), protectedPrefix) == 0)
            platform::SetProtectedService(std::string(as.begin() + protectedPrefix.size(), as.end()));
        if (Variable(L"KORVALD_CHECKED_KEEP") == L"1")
            platform::SetKeepExtendedConfig(true);
        const std::wstring record = Variable(L"KORVALD_CHECKED_RECORD");
        platform::SetHandleRightsFile(record.empty() ? DefaultRecord() : record);
    }
};

const CheckedMode kMode;
} // namespace
