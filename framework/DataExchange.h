#pragma once
// Dialog data exchange between controls and member fields, as MFC's DDX
// functions do, for our CString and BOOL and for std::string, int, bool and
// small enums, so that a window can bind its controls to a plain form.
#include <string>
#include <type_traits>
#include <vector>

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
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// Check state: 0 cleared, 1 ticked.
void DDX_Check(CDataExchange* pDX, int id, BOOL& value);
void DDX_Check(CDataExchange* pDX, int id, bool& value);
// The radio button `id` and the radio buttons after it in template order, up to
// the next control that starts a group, form one group; value is the index of
// the checked one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// Reads the combo box's edit text; writes by selecting the entry that is the
// text, else the first entry that begins with it, else by putting the text
// into the edit field.
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);
// The selected entry of a drop-down list, -1 for none.
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// Binds (subclasses) the control into the object on the first exchange.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Every entry of a list box, in its order.
void DDX_LBStrings(CDataExchange* pDX, int id, std::vector<std::string>& entries);

// An enum whose values count 0, 1, 2... in the order of the radio buttons or
// the list's entries. A read of no choice (-1) leaves the value as it is.
template <class Enum, class = std::enable_if_t<std::is_enum_v<Enum>>>
void DDX_Radio(CDataExchange* pDX, int id, Enum& value)
{
    int index = static_cast<int>(value);
    DDX_Radio(pDX, id, index);
    if (pDX->m_bSaveAndValidate && index >= 0)
        value = static_cast<Enum>(index);
}
