#include "framework/ToolTipCtrl.h"

namespace
{
// The common-controls 5 layout: accepted by every comctl32 version, with or
// without the version 6 manifest.
TOOLINFOA MakeToolInfo(CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFOA info{};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.hwnd = wnd->m_hWnd;
    info.uId = toolId;
    return info;
}
} // namespace

CToolTipCtrl::~CToolTipCtrl()
{
    DestroyWindow();
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    HWND hwnd = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, parent ? parent->m_hWnd : nullptr, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
    if (!hwnd)
        return FALSE;
    Attach(hwnd);
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const char* text, const RECT* rect, UINT_PTR toolId)
{
    TOOLINFOA info = MakeToolInfo(wnd, toolId);
    // No TTF_SUBCLASS: the owner feeds the tooltip through RelayEvent.
    info.lpszText = const_cast<char*>(text);
    if (rect)
        info.rect = *rect;
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFOA info = MakeToolInfo(wnd, toolId);
    info.lpszText = const_cast<char*>(text);
    SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

#ifdef KORVALD_TEST_SEAMS
CString CToolTipCtrl::GetText(CWnd* wnd, UINT_PTR toolId) const
{
    // TTM_GETTEXTA gives no length; 1024 is more than any tip here holds.
    char text[1024] = {};
    TOOLINFOA info = MakeToolInfo(wnd, toolId);
    info.lpszText = text;
    SendMessage(TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
    return CString(text);
}
#endif

void CToolTipCtrl::RelayEvent(MSG* msg)
{
    if (m_hWnd)
        SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
}

void CToolTipCtrl::DestroyWindow()
{
    HWND hwnd = m_hWnd;
    if (!hwnd)
        return;
    Detach();
    if (::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
}
