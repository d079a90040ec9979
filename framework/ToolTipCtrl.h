#pragma once
// CToolTipCtrl: a tooltip window owned by the object. Its tools are fed mouse
// messages through RelayEvent rather than by subclassing the tool windows.
#include <windows.h>

#include <commctrl.h>

#include "framework/Wnd.h"

class CToolTipCtrl : public CWnd
{
  public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override;

    // Creates the tooltip window (class "tooltips_class32", WS_POPUP plus style)
    // owned by parent.
    BOOL Create(CWnd* parent, DWORD style = 0);
    // A tool over rect (client coordinates of wnd) with the given text and id.
    BOOL AddTool(CWnd* wnd, const char* text, const RECT* rect, UINT_PTR toolId);
    void UpdateTipText(const char* text, CWnd* wnd, UINT_PTR toolId);
#ifdef KORVALD_TEST_SEAMS
    // The text of a tool, as the tooltip holds it.
    CString GetText(CWnd* wnd, UINT_PTR toolId) const;
    int GetToolCount() const
    {
        return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT));
    }
#endif
    void RelayEvent(MSG* msg);
    void DestroyWindow();
};
