#include "framework/MessageBox.h"

#include "framework/WinApp.h"

#ifdef KORVALD_TEST_SEAMS
namespace
{
MessageBoxHandler& HandlerSlot()
{
    static MessageBoxHandler handler;
    return handler;
}
} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(HandlerSlot());
    HandlerSlot() = std::move(handler);
    return previous;
}
#endif

int AfxMessageBox(const char* text, UINT style, UINT)
{
#ifdef KORVALD_TEST_SEAMS
    if (HandlerSlot())
        return HandlerSlot()(CString(text), style);
#endif

    UINT shown = style;
    if ((shown & MB_ICONMASK) == 0 && (shown & MB_TYPEMASK) == MB_OK)
        shown |= MB_ICONEXCLAMATION;

    HWND owner = nullptr;
    CWnd* main = AfxGetMainWnd();
    if (main && main->m_hWnd && ::IsWindow(main->m_hWnd))
        owner = ::GetLastActivePopup(main->m_hWnd);
    return ::MessageBoxA(owner, text, AfxGetAppTitle(), shown);
}
