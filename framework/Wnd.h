#pragma once
// CWnd: a C++ object bound to a window handle. Subclassed controls route their
// messages through WindowProc; Default() hands the message in flight to the
// window procedure that was there before.
#include <windows.h>

#include "framework/String.h"

class CWnd
{
  public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }

    // The object bound to a window by this layer, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Subclassing: PreSubclassWindow runs once the object knows its handle and
    // before the new window procedure is installed.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(int id, CWnd* parent);
    HWND UnsubclassWindow();
    virtual void PreSubclassWindow() {}

    // Offered every queued message bound for this window or one of its children
    // before the dialog manager sees it; TRUE swallows it.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Answer to a WM_CTLCOLOR... that the parent reflects back to this control;
    // null means the control does not colour itself.
    virtual HBRUSH CtlColor(HDC dc, UINT ctlColor);

    // Thin helpers over the window calls the windows use.
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, msg, wParam, lParam);
    }
    void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
    CString GetWindowText() const;
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }

  protected:
    // Messages of a subclassed window; the default passes them on.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The message being handled, passed to the previous window procedure.
    LRESULT Default();

    void Attach(HWND hwnd);
    void Detach();

  private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    WNDPROC m_pfnSuper = nullptr;
    UINT m_curMsg = 0;
    WPARAM m_curWParam = 0;
    LPARAM m_curLParam = 0;
};
