#include <gtest/gtest.h>

#include <windows.h>

#include "services/scm/ServiceType.h"

namespace
{

TEST(ServiceTypeTest, TheAuditsWin32BitAndInstallsOwnOrSharedProcess)
{
    const struct {
        const char* what;
        DWORD type;
        bool win32Bit;
        bool ownOrShared;
    } cases[] = {
        {"own process", SERVICE_WIN32_OWN_PROCESS, true, true},
        {"shared process", SERVICE_WIN32_SHARE_PROCESS, true, true},
        {"interactive own", SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, true, true},
        {"interactive shared", SERVICE_WIN32_SHARE_PROCESS | SERVICE_INTERACTIVE_PROCESS, true, true},
        {"both Win32 bits", SERVICE_WIN32, true, false},
        {"Win32 with a driver bit", SERVICE_WIN32_OWN_PROCESS | SERVICE_KERNEL_DRIVER, true, false},
        {"user-service template bit", SERVICE_WIN32_OWN_PROCESS | 0x40, true, false},
        {"kernel driver", SERVICE_KERNEL_DRIVER, false, false},
        {"file system driver", SERVICE_FILE_SYSTEM_DRIVER, false, false},
        {"interactive driver", SERVICE_KERNEL_DRIVER | SERVICE_INTERACTIVE_PROCESS, false, false},
        {"interactive alone", SERVICE_INTERACTIVE_PROCESS, false, false},
        {"none", 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.win32Bit, scm::HasWin32ServiceBit(c.type)) << c.what;
        EXPECT_EQ(c.ownOrShared, scm::IsOwnOrSharedProcess(c.type)) << c.what;
    }
}

} // namespace
