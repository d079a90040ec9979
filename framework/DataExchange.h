#pragma once
// Dialog data exchange between controls and member fields.
#include "framework/Dialog.h"

class CDataExchange
{
  public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    HWND Control(int id) const { return ::GetDlgItem(m_pDlgWnd->m_hWnd, id); }

    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// The whole text of an edit box or static.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Check state: 0 cleared, 1 ticked.
void DDX_Check(CDataExchange* pDX, int id, BOOL& value);
// The radio button `id` and the radio buttons after it in template order, up to
// the next control that starts a group, form one group; value is the index of
// the checked one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// Reads the combo box's edit text; writes by selecting the entry that is the
// text, else the first entry that begins with it, else by putting the text
// into the edit field.
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
// The selected entry of a drop-down list, -1 for none.
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// Binds (subclasses) the control into the object on the first exchange.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
