// The control window left open over many refreshes while its service is
// started, paused, continued and stopped again and again: the process's
// handles and memory must stay flat. The window's 2000 ms timer stays as it
// is; the test gives it its ticks itself, as WM_TIMER messages, so that a
// thousand of them take seconds instead of half an hour.
#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <functional>
#include <string>

#include "control/ServiceControlDlg.h"
#include "support/TestService.h"
#include "installer/InstallerDlg.h"
#include "integration/Controls.h"
#include "integration/Harness.h"
#include "integration/WindowRunner.h"

namespace
{

using harness::Click;
using harness::Text;

using support::TestService;

struct Usage {
    DWORD handles = 0;
    SIZE_T privateBytes = 0;
    SIZE_T workingSet = 0;
};

// Open kernel handles of this process. Wine's GetProcessHandleCount answers 0,
// so the handle table is probed slot by slot when it does.
DWORD HandleCount()
{
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count != 0)
        return count;
    count = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

// Committed private memory, summed over the address space (Wine leaves the
// PrivateUsage counter at 0).
SIZE_T PrivateBytes()
{
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION info;
    const char* address = nullptr;
    while (::VirtualQuery(address, &info, sizeof(info)) == sizeof(info)) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            total += info.RegionSize;
        const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    return total;
}

Usage Measure()
{
    Usage usage;
    usage.handles = HandleCount();
    usage.privateBytes = PrivateBytes();
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)))
        usage.workingSet = counters.WorkingSetSize;
    return usage;
}

std::string Status(HWND dialog)
{
    return Text(dialog, IDC_STATUS);
}

class ControlWindowSoakTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        CDialog::SetModalHook(nullptr);
        harness::PlatformTest::TearDown();
    }

    // One refresh, as the timer gives it, and the messages waiting besides.
    void Tick(HWND dialog)
    {
        ::SendMessageA(dialog, WM_TIMER, CServiceControlDlg::kRefreshTimer, 0);
        ++ticks;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }

    // Ticks until the status line reads `line`; at least `atLeast` ticks.
    bool TickUntil(HWND dialog, const std::string& line, int atLeast)
    {
        const ULONGLONG deadline = ::GetTickCount64() + 20000;
        for (int i = 0;; ++i) {
            Tick(dialog);
            if (i + 1 >= atLeast && Status(dialog) == line)
                return true;
            if (::GetTickCount64() > deadline)
                return false;
            if (i + 1 >= atLeast)
                ::Sleep(10);
        }
    }

    int ticks = 0;
};

TEST_F(ControlWindowSoakTest, HandlesAndMemoryStayFlatOverManyTicksAndCommands)
{
    TestService service(support::BinDir(), support::UniqueName("KvSoak"));
    ASSERT_TRUE(service.installed());
    const int kCycles = 8;
    const int kTicksPerState = 40;

    Usage warm, end;
    bool handleCountKnown = false;
    int scHandlesInside = -1, regKeysInside = -1;
    harness::RunControlCommand(service.name(), "Soak", [&](CDialog& dialog) {
        const HWND dlg = dialog.m_hWnd;
        // A first round brings every lazily made object of the process into being.
        auto cycle = [&] {
            ASSERT_TRUE(TickUntil(dlg, "Soak .....(Stopped)", kTicksPerState));
            Click(dlg, IDC_START);
            ASSERT_TRUE(TickUntil(dlg, "Soak .....(Running)", kTicksPerState));
            Click(dlg, IDC_PAUSE);
            ASSERT_TRUE(TickUntil(dlg, "Soak .....(Paused)", kTicksPerState));
            Click(dlg, IDC_CONTINUE);
            ASSERT_TRUE(TickUntil(dlg, "Soak .....(Running)", kTicksPerState));
            Click(dlg, IDC_STOP);
            ASSERT_TRUE(TickUntil(dlg, "Soak .....(Stopped)", kTicksPerState));
        };
        cycle();
        cycle();
        warm = Measure();
        handleCountKnown = warm.handles != 0;
        for (int i = 0; i < kCycles && !::testing::Test::HasFatalFailure(); ++i)
            cycle();
        end = Measure();
        scHandlesInside = platform::OpenScHandleCount();
        regKeysInside = platform::OpenRegKeyCount();
        EXPECT_TRUE(static_cast<CServiceControlDlg&>(dialog).IsModalRunning());
        Click(dlg, IDOK);
    });

    // Every stop and pause was confirmed; nothing else was said.
    for (const harness::ShownMessage& m : messages.Shown())
        EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION | MB_YESNO), m.style) << m.text;
    EXPECT_EQ(static_cast<size_t>(2 * (kCycles + 2)), messages.Shown().size());
    EXPECT_GE(ticks, (kCycles + 2) * 5 * kTicksPerState);
    // The command's own two handles, and nothing else, while the window was open.
    EXPECT_EQ(2, scHandlesInside);
    EXPECT_EQ(0, regKeysInside);
    ASSERT_TRUE(handleCountKnown) << "no handle count";
    ASSERT_NE(0u, warm.privateBytes);
    EXPECT_LE(end.handles, warm.handles + 4) << "handles grew over " << ticks << " ticks";
    // A leak of even a few hundred bytes a tick would show over this many ticks.
    EXPECT_LE(end.privateBytes, warm.privateBytes + 512 * 1024)
        << "private bytes grew from " << warm.privateBytes << " to " << end.privateBytes;
    EXPECT_LE(end.workingSet, warm.workingSet + 1024 * 1024)
        << "working set grew from " << warm.workingSet << " to " << end.workingSet;
    std::printf("control window soak: %d ticks, handles %lu -> %lu, private bytes %zu -> %zu, working set %zu -> %zu\n",
                ticks, static_cast<unsigned long>(warm.handles), static_cast<unsigned long>(end.handles),
                static_cast<size_t>(warm.privateBytes), static_cast<size_t>(end.privateBytes),
                static_cast<size_t>(warm.workingSet), static_cast<size_t>(end.workingSet));
}

} // namespace
