#include "framework/Dialog.h"

#include <cstring>
#include <string>

#include "base/GuardCallback.h"
#include "framework/DataExchange.h"
#include "framework/WinApp.h"

namespace
{
const WORD kDlgInitType = 240;
const WORD kOldCbAddString = 0x0403;
const WORD kOldLbAddString = 0x0401;

#ifdef KORVALD_TEST_SEAMS
CDialog::ModalHook& ModalHookSlot()
{
    static CDialog::ModalHook hook;
    return hook;
}
#endif
} // namespace

CDialog::CDialog(UINT idTemplate, CWnd* parent) : m_nIDTemplate(idTemplate), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

#ifdef KORVALD_TEST_SEAMS
CDialog::ModalHook CDialog::SetModalHook(ModalHook hook)
{
    ModalHook previous = std::move(ModalHookSlot());
    ModalHookSlot() = std::move(hook);
    return previous;
}

void CDialog::RunModalHook(bool starting)
{
    if (ModalHookSlot())
        ModalHookSlot()(*this, starting);
}
#else
void CDialog::RunModalHook(bool) {}
#endif

HWND CDialog::FindOwner() const
{
    if (m_pParentWnd && m_pParentWnd->m_hWnd)
        return m_pParentWnd->m_hWnd;
    // No parent given: the application's main window owns the dialog, through
    // its last active popup so that nested dialogs stack properly.
    CWnd* main = AfxGetMainWnd();
    if (main && main != this && main->m_hWnd && ::IsWindow(main->m_hWnd))
        return ::GetLastActivePopup(main->m_hWnd);
    return nullptr;
}

INT_PTR CDialog::DoModal()
{
    m_bEndModal = false;
    m_nModalResult = -1;
    HWND owner = FindOwner();
    HWND hwnd = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner,
                                     &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    if (!hwnd)
        return -1;

    const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerWasEnabled)
        ::EnableWindow(owner, FALSE);

    RunModalHook(true);

    // A dialog that ended itself while initialising is never shown.
    if (!m_bEndModal)
        ::ShowWindow(hwnd, SW_SHOWNORMAL);

    MSG msg;
    // A window destroyed from outside ends the loop too, rather than leaving it
    // waiting for an EndDialog that can no longer come.
    while (!m_bEndModal && ::IsWindow(hwnd)) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        if (PreTranslateInput(&msg))
            continue;
        if (::IsDialogMessageA(hwnd, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }

    RunModalHook(false);

    if (ownerWasEnabled)
        ::EnableWindow(owner, TRUE);
    if (owner && ::GetActiveWindow() == hwnd)
        ::SetActiveWindow(owner);
    if (::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
    Detach();
    return m_nModalResult;
}

BOOL CDialog::PreTranslateInput(MSG* msg)
{
    // Offer the message to the bound objects from the target window up to this
    // dialog, the way a framework hands its controls the pre-translation hook.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        CWnd* wnd = FromHandlePermanent(h);
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        if (h == m_hWnd)
            break;
    }
    return FALSE;
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_bEndModal = true;
    if (m_hWnd)
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0); // wake the modal loop
}

void CDialog::ExecuteDlgInit()
{
    // Initialisation data of the template (resource type 240): records of
    // control id, message, byte count and bytes, ended by a zero id.
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(m_nIDTemplate), MAKEINTRESOURCEA(kDlgInitType));
    if (!found)
        return;
    const DWORD size = ::SizeofResource(module, found);
    const BYTE* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
    if (!data)
        return;
    const BYTE* const end = data + size;
    while (data + 2 <= end) {
        WORD id = 0;
        memcpy(&id, data, 2);
        if (id == 0 || data + 8 > end)
            break;
        WORD message = 0;
        DWORD length = 0;
        memcpy(&message, data + 2, 2);
        memcpy(&length, data + 4, 4);
        data += 8;
        if (length > static_cast<DWORD>(end - data))
            break;
        std::string text(reinterpret_cast<const char*>(data), length);
        text = text.c_str(); // up to its NUL
        data += length;
        // The data keeps the 16-bit message numbers of list and combo boxes.
        if (message == kOldCbAddString)
            ::SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        else if (message == kOldLbAddString)
            ::SendDlgItemMessageA(m_hWnd, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

BOOL CDialog::OnInitDialog()
{
    ExecuteDlgInit();
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

bool CDialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

bool CDialog::OnCommand(UINT, UINT)
{
    return false;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CDialog* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        self->Attach(hwnd);
    } else {
        self = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self)
        return FALSE;

    INT_PTR answer = FALSE;
    base::GuardCallback([&] { answer = self->HandleMessage(msg, wParam, lParam); });
    return answer;
}

INT_PTR CDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        if (OnCommand(id, code))
            return TRUE;
        if (code == BN_CLICKED && id == IDOK) {
            OnOK();
            return TRUE;
        }
        if (code == BN_CLICKED && id == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
        return FALSE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        // Reflect the colour request to the control when it colours itself.
        CWnd* child = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
        if (child && child != this) {
            if (HBRUSH brush = child->CtlColor(reinterpret_cast<HDC>(wParam), msg - WM_CTLCOLORMSGBOX))
                return reinterpret_cast<INT_PTR>(brush);
        }
        break;
    }
    default: break;
    }

    LRESULT result = 0;
    const bool outerDefaultWanted = m_bDefaultWanted;
    m_bDefaultWanted = false;
    const bool handled = OnMessage(msg, wParam, lParam, result) && !m_bDefaultWanted;
    m_bDefaultWanted = outerDefaultWanted;
    if (!handled)
        return FALSE;
    // A dialog procedure returns the answer itself for these few messages.
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return static_cast<INT_PTR>(result);
    default: ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result); return TRUE;
    }
}
