#include "framework/Wnd.h"

#include <vector>

#include "base/GuardCallback.h"

namespace
{
const char kObjectProperty[] = "Korvald.CWnd";
}

CWnd::~CWnd()
{
    if (m_pfnSuper)
        UnsubclassWindow();
    else if (m_hWnd)
        Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    return hwnd ? static_cast<CWnd*>(::GetPropA(hwnd, kObjectProperty)) : nullptr;
}

void CWnd::Attach(HWND hwnd)
{
    m_hWnd = hwnd;
    ::SetPropA(hwnd, kObjectProperty, this);
}

void CWnd::Detach()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::RemovePropA(m_hWnd, kObjectProperty);
    m_hWnd = nullptr;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!hwnd || m_hWnd)
        return FALSE;
    Attach(hwnd);
    PreSubclassWindow();
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(int id, CWnd* parent)
{
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, id));
}

HWND CWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    if (m_pfnSuper && hwnd && ::IsWindow(hwnd))
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    Detach();
    return hwnd;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

HBRUSH CWnd::CtlColor(HDC, UINT)
{
    return nullptr;
}

CString CWnd::GetWindowText() const
{
    const int length = ::GetWindowTextLengthA(m_hWnd);
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    const int copied = ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
    return CString(buffer.data(), copied);
}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM)
{
    return Default();
}

LRESULT CWnd::Default()
{
    return ::CallWindowProcA(m_pfnSuper, m_hWnd, m_curMsg, m_curWParam, m_curLParam);
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWnd* self = FromHandlePermanent(hwnd);
    if (!self || !self->m_pfnSuper)
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);

    // Keep the outer message for nested sends (a handler may send to itself).
    const UINT savedMsg = self->m_curMsg;
    const WPARAM savedWParam = self->m_curWParam;
    const LPARAM savedLParam = self->m_curLParam;
    self->m_curMsg = msg;
    self->m_curWParam = wParam;
    self->m_curLParam = lParam;

    LRESULT result = 0;
    WNDPROC super = self->m_pfnSuper;
    if (!base::GuardCallback([&] { result = self->WindowProc(msg, wParam, lParam); }))
        result = ::CallWindowProcA(super, hwnd, msg, wParam, lParam);

    self->m_curMsg = savedMsg;
    self->m_curWParam = savedWParam;
    self->m_curLParam = savedLParam;

    if (msg == WM_NCDESTROY)
        self->UnsubclassWindow();
    return result;
}
