#include "about/HyperLink.h"

#include <windowsx.h>

#include <string>

#include "about/LinkGeometry.h"
#include "about/LinkOpener.h"
#include "base/UniqueHandle.h"

const COLORREF CHyperLink::s_crLink = kLinkColor;
const COLORREF CHyperLink::s_crFocus = kFocusColor;
const COLORREF CHyperLink::s_crVisited = kVisitedColor;
const COLORREF CHyperLink::s_crHover = kHoverColor;
base::Cursor CHyperLink::s_hLinkCursor;

namespace
{
// The hand cursor among the help viewer's resources.
const WORD kHelpViewerLinkCursor = 106;
const UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
} // namespace

CHyperLink::~CHyperLink()
{
    // The link font goes first, before the tooltip window and the target.
    m_fontLink.DeleteObject();
}

void CHyperLink::PreSubclassWindow()
{
    if (m_strTarget.IsEmpty())
        m_strTarget = GetWindowText();
    if (GetWindowText().IsEmpty())
        SetWindowText(m_strTarget);

    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (font) {
        LOGFONTA logFont{};
        ::GetObjectA(font, sizeof logFont, &logFont);
        logFont.lfUnderline = (m_dwOptions & HLO_UNDERLINE) ? 1 : 0;
        if (m_fontLink.CreateFontIndirect(&logFont))
            SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontLink.GetSafeHandle()), TRUE);
        SizeToText();
    } else {
        // Without a font there is nothing to measure: the control keeps its size.
        m_dwOptions &= ~HLO_AUTOSIZE;
    }

    if (!(m_dwOptions & HLO_NOCURSOR))
        LoadLinkCursor();

    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_toolTip.Create(this);
    m_toolTip.AddTool(this, m_strTarget, &client, kToolId);

    CStatic::PreSubclassWindow();
}

BOOL CHyperLink::PreTranslateMessage(MSG* msg)
{
    m_toolTip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

void CHyperLink::SetTarget(CString target)
{
    m_strTarget = target;
    if (!::IsWindow(m_hWnd))
        return;
    ShowWindow(SW_HIDE);
    SizeToText();
    m_toolTip.UpdateTipText(m_strTarget, this, kToolId);
    ShowWindow(SW_SHOW);
}

void CHyperLink::FollowLink()
{
    const int result = OpenLink(m_strTarget, SW_SHOW);
    if (result <= HINSTANCE_ERROR) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        ReportLinkError(result);
        return;
    }
    m_bVisited = TRUE;
    Invalidate(TRUE);
}

void CHyperLink::SizeToText()
{
    if (!(m_dwOptions & HLO_AUTOSIZE))
        return;

    RECT window{};
    RECT client{};
    ::GetWindowRect(m_hWnd, &window);
    if (HWND parent = ::GetParent(m_hWnd)) {
        ::ScreenToClient(parent, reinterpret_cast<POINT*>(&window.left));
        ::ScreenToClient(parent, reinterpret_cast<POINT*>(&window.right));
    }
    ::GetClientRect(m_hWnd, &client);

    // Measured in the font the text is drawn with: the link font, or the
    // control's own when the link font could not be made.
    HFONT font = m_fontLink.GetSafeHandle();
    if (!font)
        font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    const CString text = GetWindowText();
    SIZE extent{};
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
    ::GetTextExtentPoint32A(dc, text, text.GetLength(), &extent);
    if (previous)
        ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);

    const LinkPlacement place = FitLinkToText(window, client, extent, GetStyle());
    ::MoveWindow(m_hWnd, place.left, place.top, place.width, place.height, TRUE);
}

void CHyperLink::LoadLinkCursor()
{
    if (s_hLinkCursor)
        return;
    char directory[MAX_PATH] = {};
    const UINT length = ::GetSystemWindowsDirectoryA(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::string path = std::string(directory) + "\\winhlp32.exe";
    // Loaded only to read one of its resources.
    const base::Module module(::LoadLibraryA(path.c_str()));
    if (!module)
        return;
    // The copy outlives the module, which is released on the way out.
    if (HCURSOR cursor = ::LoadCursorA(module.get(), MAKEINTRESOURCEA(kHelpViewerLinkCursor)))
        s_hLinkCursor.reset(static_cast<HCURSOR>(::CopyIcon(cursor)));
}

HBRUSH CHyperLink::CtlColor(HDC dc, UINT)
{
    ::SetTextColor(
        dc, LinkTextColor(m_bHover, m_bFocus, m_bVisited, m_dwOptions, s_crLink, s_crFocus, s_crVisited, s_crHover));
    ::SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

LRESULT CHyperLink::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETCURSOR: return OnSetCursor();
    case WM_MOUSEMOVE: OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: OnLButtonUp(); return 0;
    case WM_SETFOCUS: OnSetFocus(); return 0;
    case WM_KILLFOCUS: OnKillFocus(); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam)); return 0;
    case WM_NCHITTEST: return OnNcHitTest();
    case WM_LBUTTONDOWN: OnLButtonDown(); return 0;
    default: return Default();
    }
}

BOOL CHyperLink::OnSetCursor()
{
    if (!s_hLinkCursor)
        return FALSE;
    ::SetCursor(s_hLinkCursor.get());
    return TRUE;
}

void CHyperLink::OnMouseMove(POINT point)
{
    if (!m_bHover) {
        m_bHover = TRUE;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, kRedrawNow);
        ::SetCapture(m_hWnd);
        return;
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (::PtInRect(&client, point))
        return;
    m_bHover = FALSE;
    ::ReleaseCapture();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, kRedrawNow);
}

void CHyperLink::OnLButtonUp()
{
    if (m_bFocus && !(m_dwOptions & HLO_ACTIVATEONDOWN))
        FollowLink();
}

void CHyperLink::OnSetFocus()
{
    m_bFocus = TRUE;
    Invalidate(TRUE);
}

void CHyperLink::OnKillFocus()
{
    // The capture stays: the next mouse move finds the mouse gone and releases it.
    m_bHover = FALSE;
    m_bFocus = FALSE;
    Invalidate(TRUE);
}

void CHyperLink::OnKeyDown(UINT key)
{
    if (key == VK_SPACE)
        FollowLink();
    else
        Default();
}

LRESULT CHyperLink::OnNcHitTest()
{
    // The template's statics lack SS_NOTIFY; answering HTCLIENT gets them the mouse.
    return HTCLIENT;
}

void CHyperLink::OnLButtonDown()
{
    if (m_dwOptions & HLO_FOCUSONCLICK)
        ::SetFocus(m_hWnd);
    if (m_dwOptions & HLO_ACTIVATEONDOWN)
        FollowLink();
    m_bFocus = TRUE;
}
