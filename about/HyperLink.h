#pragma once
// CHyperLink: a static text of a dialog template turned into a hyperlink. It
// draws in link colours with an underlined copy of its font, shows the help
// viewer's hand cursor and the target in a tooltip, and opens the target on a
// click or the space bar. Bind it with DDX_Control, then call SetTarget.
#include "about/LinkColor.h"
#include "about/LinkOptions.h"
#include "base/UniqueHandle.h"
#include "framework/Controls.h"
#include "framework/ToolTipCtrl.h"

class CHyperLink : public CStatic
{
  public:
    CHyperLink() = default;
    ~CHyperLink() override;

    // Stores the target; on a live control refits it and updates the tooltip.
    // The window text stays as it is.
    void SetTarget(CString target);
    // Opens the target, reports a failure, or marks the link visited.
    void FollowLink();

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH CtlColor(HDC dc, UINT ctlColor) override;

    // Fits the control to its text (only with HLO_AUTOSIZE).
    void SizeToText();
    // Loads the hand cursor from the help viewer once per process; when the
    // file or its cursor is missing it stays NULL and the next control retries.
    static void LoadLinkCursor();

    BOOL m_bFocus = FALSE;   // has the focus, or the button went down on it
    BOOL m_bHover = FALSE;   // the mouse is over it and it holds the capture
    BOOL m_bVisited = FALSE; // opened at least once; never cleared
    DWORD m_dwOptions = HLO_DEFAULT;
    CString m_strTarget;
    CFont m_fontLink;
    CToolTipCtrl m_toolTip;

    static const COLORREF s_crLink;
    static const COLORREF s_crFocus;
    static const COLORREF s_crVisited;
    static const COLORREF s_crHover;
    // The copy of the help viewer's cursor, shared by every link and destroyed at exit.
    static base::Cursor s_hLinkCursor;

    // The tooltip's one tool, over the whole client area.
    static const UINT_PTR kToolId = 1;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    BOOL OnSetCursor();
    void OnMouseMove(POINT point);
    void OnLButtonUp();
    void OnSetFocus();
    void OnKillFocus();
    void OnKeyDown(UINT key);
    LRESULT OnNcHitTest();
    void OnLButtonDown();
};
