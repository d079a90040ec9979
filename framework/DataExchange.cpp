#include "framework/DataExchange.h"

#include <vector>

namespace
{
CString ReadText(HWND control)
{
    const int length = ::GetWindowTextLengthA(control);
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    const int copied = ::GetWindowTextA(control, buffer.data(), length + 1);
    return CString(buffer.data(), copied);
}

// The list's own search ignores case; the shown text must stay the stored one
// byte for byte, so its match is checked once more.
LRESULT FindEntryOfExactly(HWND combo, const CString& text)
{
    const LRESULT index =
        ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
    if (index == CB_ERR)
        return CB_ERR;
    const LRESULT length = ::SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return CB_ERR;
    std::vector<char> entry(static_cast<size_t>(length) + 1);
    ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry.data()));
    return CString(entry.data()) == text ? index : CB_ERR;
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

void DDX_Text(CDataExchange* pDX, int id, std::string& value)
{
    CString text(value);
    DDX_Text(pDX, id, text);
    value = text.str();
}

void DDX_Check(CDataExchange* pDX, int id, bool& value)
{
    BOOL checked = value ? BST_CHECKED : BST_UNCHECKED;
    DDX_Check(pDX, id, checked);
    value = checked == BST_CHECKED;
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value)
{
    CString text(value);
    DDX_CBString(pDX, id, text);
    value = text.str();
}

void DDX_LBStrings(CDataExchange* pDX, int id, std::vector<std::string>& entries)
{
    HWND control = pDX->Control(id);
    if (!pDX->m_bSaveAndValidate) {
        ::SendMessageA(control, LB_RESETCONTENT, 0, 0);
        for (const std::string& entry : entries)
            ::SendMessageA(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        return;
    }
    entries.clear();
    const LRESULT count = ::SendMessageA(control, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = ::SendMessageA(control, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length == LB_ERR)
            continue;
        std::vector<char> text(static_cast<size_t>(length) + 1);
        ::SendMessageA(control, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        entries.emplace_back(text.data());
    }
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
    const LRESULT index = value.IsEmpty() ? CB_ERR : FindEntryOfExactly(control, value);
    // Setting the text alone would leave an earlier selection standing beside it.
    ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (index == CB_ERR)
        ::SetWindowTextA(control, value);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index)
{
    HWND control = pDX->Control(id);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (!control.m_hWnd)
        control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}
