#pragma once
// CDialog: a modal dialog bound to its window at WM_INITDIALOG. The modal loop
// is our own so that the controls of the dialog get PreTranslateMessage.
#ifdef KORVALD_TEST_SEAMS
#include <functional>
#endif

#include "framework/Wnd.h"

class CDataExchange;

class CDialog : public CWnd
{
  public:
    explicit CDialog(UINT idTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

#ifdef KORVALD_TEST_SEAMS
    // Called once a modal dialog has been created and is about to run its loop,
    // and again when the loop has ended; a test uses it to drive the dialog.
    using ModalHook = std::function<void(CDialog& dialog, bool starting)>;
    static ModalHook SetModalHook(ModalHook hook);
#endif

    BOOL IsModalRunning() const
    {
        return m_hWnd != nullptr && !m_bEndModal;
    }

  protected:
    // Window messages the dialog handles: return true when handled and put the
    // message's answer in result. Unhandled messages get the dialog default.
    virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Control notifications (WM_COMMAND): return true when handled.
    virtual bool OnCommand(UINT id, UINT code);
    // From a handler: let the dialog's default processing have the message too.
    void Default()
    {
        m_bDefaultWanted = true;
    }

    // Adds the template's initial list strings. OnInitDialog does this and then
    // writes the bound fields; a dialog that writes its fields itself, once,
    // calls this alone.
    void ExecuteDlgInit();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

  private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    HWND FindOwner() const;
    // Hands the dialog to the test's hook, in the test build only.
    void RunModalHook(bool starting);
    BOOL PreTranslateInput(MSG* msg);

    bool m_bDefaultWanted = false;
    bool m_bEndModal = false;
    INT_PTR m_nModalResult = -1;
};
