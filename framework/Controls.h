#pragma once
// Typed wrappers over the standard controls the windows bind with DDX_Control.
#include "base/UniqueHandle.h"
#include "framework/Wnd.h"

class CStatic : public CWnd
{
};

class CListBox : public CWnd
{
  public:
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    // Fills indices with at most maxItems selected indices, ascending; returns how many.
    int GetSelItems(int maxItems, int* indices) const
    {
        return static_cast<int>(
            SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(maxItems), reinterpret_cast<LPARAM>(indices)));
    }
    CString GetText(int index) const;
    int AddString(const char* text)
    {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(int index) { return static_cast<int>(SendMessage(LB_DELETESTRING, static_cast<WPARAM>(index))); }
};

// A GDI font owned by the object: deleted with it, or earlier by DeleteObject.
class CFont
{
  public:
    HFONT GetSafeHandle() const { return m_font.get(); }
    BOOL CreateFontIndirect(const LOGFONTA* logFont)
    {
        m_font.reset(::CreateFontIndirectA(logFont));
        return m_font ? TRUE : FALSE;
    }
    BOOL DeleteObject()
    {
        if (!m_font)
            return FALSE;
        m_font.reset();
        return TRUE;
    }

  private:
    base::GdiFont m_font;
};

// A paint context for WM_PAINT.
class CPaintDC
{
  public:
    explicit CPaintDC(HWND hwnd) : m_hWnd(hwnd), m_hDC(::BeginPaint(hwnd, &m_ps)) {}
    ~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    HDC GetSafeHdc() const { return m_hDC; }

  private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps{};
    HDC m_hDC;
};
