#include "installer/ServiceList.h"

#include <algorithm>
#include <vector>

#include "framework/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Scm.h"

namespace {
const char kServicesKey[] = "System\\CurrentControlSet\\Services";
const DWORD kNameBufferSize = 256;
// The largest configuration record the SCM hands out, strings included.
const DWORD kConfigBufferSize = 8 * 1024;

// Whether the service of that name belongs in the list. A name that cannot be
// opened as a service, or whose configuration cannot be read, is left out:
// every caller goes on to open or depend on the names it is offered.
bool IsListed(SC_HANDLE scManager, const char* name, std::vector<BYTE>& buffer)
{
    platform::ScHandle service(platform::OpenServiceA(scManager, name, SERVICE_ALL_ACCESS));
    if (!service)
        return false;
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    DWORD needed = 0;
    if (!platform::QueryServiceConfigA(service.get(), config, static_cast<DWORD>(buffer.size()), &needed)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size())
            return false;
        buffer.resize(needed);
        config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
        if (!platform::QueryServiceConfigA(service.get(), config, needed, &needed))
            return false;
    }
    return config->dwStartType != SERVICE_DISABLED && config->dwServiceType != SERVICE_KERNEL_DRIVER &&
           config->dwServiceType != SERVICE_FILE_SYSTEM_DRIVER;
}
} // namespace

void FillServiceList(HWND comboBox)
{
    platform::RegKey services;
    DWORD disposition = 0;
    char emptyClass[] = "";
    if (platform::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, services.put(), &disposition) != ERROR_SUCCESS) {
        AfxMessageBox("Error while opening.", 0);
        return;
    }
    if (disposition == REG_CREATED_NEW_KEY)
        AfxMessageBox("Error.", 0);

    DWORD subKeys = 0, maxSubKeyLength = 0, maxClassLength = 0, maxValueNameLength = 0;
    if (platform::RegQueryInfoKeyA(services.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLength,
                                   &maxClassLength, nullptr, &maxValueNameLength, nullptr, nullptr,
                                   nullptr) != ERROR_SUCCESS)
        subKeys = 0;
    const DWORD nameLength = std::min(maxSubKeyLength + 1, kNameBufferSize);
    const DWORD classLength = std::min(maxClassLength + 1, kNameBufferSize);

    platform::ScHandle scManager(platform::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE));
    if (!scManager) {
        AfxMessageBox("Error while opening Service Control Manager.", MB_ICONSTOP);
        return;
    }

    ::SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    std::vector<BYTE> configBuffer(kConfigBufferSize);
    for (DWORD index = 0; index < subKeys; ++index) {
        char name[kNameBufferSize];
        char keyClass[kNameBufferSize];
        DWORD nameSize = nameLength;
        DWORD classSize = classLength;
        FILETIME written;
        if (platform::RegEnumKeyExA(services.get(), index, name, &nameSize, nullptr, keyClass, &classSize,
                                    &written) != ERROR_SUCCESS)
            continue;
        if (IsListed(scManager.get(), name, configBuffer))
            ::SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
}
