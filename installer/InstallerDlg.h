#pragma once
// The main window: the form with a service's attributes and the commands.
#include <memory>
#include <string>

#include "installer/InstanceGuard.h"
#include "framework/Dialog.h"
#include "res/resource.h"

class CInstallerDlg : public CDialog
{
  public:
    explicit CInstallerDlg(CWnd* parent = nullptr);
    ~CInstallerDlg() override;

    // What DoModal returns when the start was refused (another instance runs,
    // or the system is not NT) and the window was never shown; the program
    // then ends with exit code 1.
    static const int kStartRefused = IDABORT;

    // The form, bound to its controls by DoDataExchange.
    CString m_strPath;
    BOOL m_bInteractive = FALSE;
    int m_nErrorControl = -1;
    int m_nStartType = -1;
    CString m_strDisplayName;
    CString m_strServiceName;
    BOOL m_bDependent = FALSE;
    HICON m_hIcon;
    // Handles of the command that is running; null between commands.
    SC_HANDLE m_hSCManager = nullptr;
    SC_HANDLE m_hService = nullptr;
    std::unique_ptr<CInstanceGuard> m_pInstanceGuard;

    // Commands (each in the file of its subsystem).
    void OnInstall();
    void OnUninstall();
    void OnControl();
    void OnProperties();
    void OnAbout();
    void GetServiceParameters(DWORD& desiredAccess, DWORD& serviceType, DWORD& startType, DWORD& errorControl);

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBrowse();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnEditChangeServiceName();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

  protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnCommand(UINT id, UINT code) override;

  private:
    // What follows any successful install; a note, when not empty, is told on
    // a line of its own after the success text.
    void OnInstalled(const std::string& note);
};
