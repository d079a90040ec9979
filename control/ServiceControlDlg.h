#pragma once
// The service control window: watches one service every two seconds and
// starts, stops, pauses or continues it. The caller owns both handles.
#include "framework/Dialog.h"
#include "res/resource.h"
#include "services/commands/ServiceCommands.h"

// The status the last query of the control window read; all zero at start.
extern SERVICE_STATUS g_ServiceStatus;

class CServiceControlDlg : public CDialog
{
  public:
    enum { IDD = IDD_SERVICE_CONTROL };
    static constexpr UINT_PTR kRefreshTimer = 10;
    static constexpr UINT kRefreshPeriod = 2000; // ms

    explicit CServiceControlDlg(CWnd* parent = nullptr);
    ~CServiceControlDlg() override;

    // Set by the caller before DoModal; the window never closes them.
    SC_HANDLE m_hSCManager = nullptr;
    SC_HANDLE m_hService = nullptr;
    CString m_strServiceLabel;
    // The controls the service accepted when the window opened.
    BOOL m_bCanPause = FALSE;
    BOOL m_bCanStop = FALSE;
    CString m_strStatus;
    CString m_strStartParams;

    void OnContinue();
    void OnPause();
    void OnStart();
    void OnStop();
    void OnTimer(UINT_PTR id);
    void RefreshStatus();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

  protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnCommand(UINT id, UINT code) override;

  private:
    void SendControl(commands::ControlAction action);
    void EnableButton(int id, bool enable);
};
