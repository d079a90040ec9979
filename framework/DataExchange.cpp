#include "framework/DataExchange.h"

#include <vector>

namespace {
CString ReadText(HWND control)
{
    const int length = ::GetWindowTextLengthA(control);
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    const int copied = ::GetWindowTextA(control, buffer.data(), length + 1);
    return CString(buffer.data(), copied);
}

bool IsRadioButton(HWND control)
{
    return (::SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}
} // namespace

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->Control(id);
    if (pDX->m_bSaveAndValidate)
        value = ReadText(control);
    else
        ::SetWindowTextA(control, value);
}

void DDX_Check(CDataExchange* pDX, int id, BOOL& value)
{
    HWND control = pDX->Control(id);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<BOOL>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    HWND control = pDX->Control(id);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    do {
        if (IsRadioButton(control)) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    value = index;
            } else {
                ::SendMessageA(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++index;
        }
        control = ::GetWindow(control, GW_HWNDNEXT);
    } while (control && !(::GetWindowLongPtrA(control, GWL_STYLE) & WS_GROUP));
}

// The usual write selects the first entry that begins with the text; here an exact entry wins.
void DDX_CBString(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->Control(id);
    if (pDX->m_bSaveAndValidate) {
        value = ReadText(control);
        return;
    }
    // An entry that is exactly the name wins over one that merely begins with
    // it: a typed "Beta" must not turn into an earlier "Betamax" (which a later
    // uninstall would then remove). An empty name selects nothing.
    const LPARAM text = reinterpret_cast<LPARAM>(value.GetString());
    LRESULT index = CB_ERR;
    if (!value.IsEmpty()) {
        index = ::SendMessageA(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text);
        if (index == CB_ERR)
            index = ::SendMessageA(control, CB_FINDSTRING, static_cast<WPARAM>(-1), text);
    }
    if (index != CB_ERR)
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    else
        ::SetWindowTextA(control, value);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (!control.m_hWnd)
        control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}
