// The modal run of our dialog class: how it ends, and what it gives back to
// the window that owns it.
#include <gtest/gtest.h>

#include "framework/Dialog.h"
#include "res/resource.h"

namespace
{

// Runs `dialog` modally; `drive` gets it once it is created.
INT_PTR RunModal(CDialog& dialog, const std::function<void(CDialog&)>& drive)
{
    CDialog::ModalHook previous = CDialog::SetModalHook([&](CDialog& running, bool starting) {
        if (starting && &running == &dialog)
            drive(running);
    });
    const INT_PTR result = dialog.DoModal();
    CDialog::SetModalHook(std::move(previous));
    return result;
}

class OwnerWindow
{
  public:
    OwnerWindow()
    {
        m_hwnd = ::CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                   nullptr, nullptr);
        m_wnd.m_hWnd = m_hwnd;
    }
    ~OwnerWindow()
    {
        m_wnd.m_hWnd = nullptr;
        ::DestroyWindow(m_hwnd);
    }
    CWnd* wnd() { return &m_wnd; }
    HWND hwnd() const { return m_hwnd; }

  private:
    HWND m_hwnd;
    CWnd m_wnd;
};

TEST(DialogLoop, CancelFromTheQueueEndsTheRunAndTheOwnerIsEnabledAgain)
{
    OwnerWindow owner;
    CDialog dialog(IDD_INSTALLER, owner.wnd());
    bool ownerDisabledWhileRunning = false;
    const INT_PTR result = RunModal(dialog, [&](CDialog& running) {
        ownerDisabledWhileRunning = !::IsWindowEnabled(owner.hwnd());
        EXPECT_EQ(owner.hwnd(), ::GetWindow(running.m_hWnd, GW_OWNER));
        // As the Esc key does: through the queue and the dialog manager.
        ::PostMessageA(running.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(ownerDisabledWhileRunning);
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd()));
    EXPECT_EQ(nullptr, dialog.m_hWnd);
}

TEST(DialogLoop, WindowDestroyedFromOutsideEndsTheRun)
{
    OwnerWindow owner;
    CDialog dialog(IDD_INSTALLER, owner.wnd());
    const INT_PTR result = RunModal(dialog, [](CDialog& running) { ::DestroyWindow(running.m_hWnd); });
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd()));
}

} // namespace
