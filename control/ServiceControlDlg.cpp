#include "control/ServiceControlDlg.h"

#include "services/commands/ControlMessages.h"
#include "services/scm/ServiceState.h"
#include "framework/DataExchange.h"
#include "framework/MessageBox.h"
#include "services/commands/ServiceCommands.h"
#include "services/scm/ScmQueries.h"

SERVICE_STATUS g_ServiceStatus = {};

CServiceControlDlg::CServiceControlDlg(CWnd* parent) : CDialog(IDD, parent) {}

CServiceControlDlg::~CServiceControlDlg() = default;

void CServiceControlDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
    DDX_Text(pDX, IDC_START_PARAMS, m_strStartParams);
}

bool CServiceControlDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT&)
{
    switch (msg) {
    case WM_TIMER: OnTimer(wParam); return true;
    default: return false;
    }
}

bool CServiceControlDlg::OnCommand(UINT id, UINT code)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_CONTINUE: OnContinue(); return true;
    case IDC_PAUSE: OnPause(); return true;
    case IDC_START: OnStart(); return true;
    case IDC_STOP: OnStop(); return true;
    default: return false;
    }
}

BOOL CServiceControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    m_bCanPause = FALSE;
    m_bCanStop = FALSE;
    if (scm::QueryStatus(m_hService, &g_ServiceStatus) != ERROR_SUCCESS) {
        AfxMessageBox(commands::kStatusQueryErrorText, MB_ICONSTOP);
        OnOK();
        return TRUE;
    }
    // Read once: the buttons keep obeying what the service accepted at opening.
    if (g_ServiceStatus.dwControlsAccepted & SERVICE_ACCEPT_STOP)
        m_bCanStop = TRUE;
    if (g_ServiceStatus.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE)
        m_bCanPause = TRUE;

    RefreshStatus();
    // The refresh may have ended the window; a timer then would outlive it.
    if (IsModalRunning())
        ::SetTimer(m_hWnd, kRefreshTimer, kRefreshPeriod, nullptr);
    return TRUE;
}

void CServiceControlDlg::RefreshStatus()
{
    if (scm::QueryStatus(m_hService, &g_ServiceStatus) != ERROR_SUCCESS) {
        // No further tick while the box is open: each would stack another box.
        ::KillTimer(m_hWnd, kRefreshTimer);
        AfxMessageBox(commands::kStatusQueryErrorText, MB_ICONSTOP);
        OnOK();
        return;
    }

    const scm::ServiceStateDisplay display =
        scm::DescribeServiceState(m_strServiceLabel, g_ServiceStatus, m_bCanStop != FALSE, m_bCanPause != FALSE);
    m_strStatus = display.strStatusLine;
    if (display.bSetButtons) {
        EnableButton(IDC_START, display.bEnableStart);
        EnableButton(IDC_STOP, display.bEnableStop);
        EnableButton(IDC_PAUSE, display.bEnablePause);
        EnableButton(IDC_CONTINUE, display.bEnableContinue);
    }

    // Writing the parameter box back would put the caret at its start and
    // scramble what the user is typing; keep the caret where it was.
    DWORD selStart = 0, selEnd = 0;
    HWND params = GetDlgItem(IDC_START_PARAMS);
    ::SendMessageA(params, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    UpdateData(FALSE);
    ::SendMessageA(params, EM_SETSEL, selStart, selEnd);
}

void CServiceControlDlg::EnableButton(int id, bool enable)
{
    ::EnableWindow(GetDlgItem(id), enable ? TRUE : FALSE);
}

void CServiceControlDlg::OnTimer(UINT_PTR)
{
    // Take in what the user typed so that the refresh writes it back unchanged.
    UpdateData(TRUE);
    RefreshStatus();
    Default();
}

void CServiceControlDlg::OnStart()
{
    UpdateData(TRUE);
    // The whole box is the one argument: not split, not trimmed, even empty.
    const commands::CommandResult result =
        commands::SendServiceAction(m_hService, commands::ControlAction::Start, m_strStartParams, nullptr);
    if (!result.Succeeded())
        AfxMessageBox(commands::ControlErrorText(commands::ControlAction::Start, result), MB_ICONSTOP);
}

void CServiceControlDlg::OnStop()
{
    if (AfxMessageBox("Do you really want to stop the service?", MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    SendControl(commands::ControlAction::Stop);
}

void CServiceControlDlg::OnPause()
{
    if (AfxMessageBox("Do you really want to pause the service?", MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    SendControl(commands::ControlAction::Pause);
}

void CServiceControlDlg::OnContinue()
{
    SendControl(commands::ControlAction::Continue);
}

void CServiceControlDlg::SendControl(commands::ControlAction action)
{
    // The SCM writes its answer into a copy; only the status queries change the
    // shared record.
    SERVICE_STATUS scratch = g_ServiceStatus;
    const commands::CommandResult result = commands::SendServiceAction(m_hService, action, nullptr, &scratch);
    if (!result.Succeeded())
        AfxMessageBox(commands::ControlErrorText(action, result), MB_ICONSTOP);
}

void CServiceControlDlg::OnOK()
{
    ::KillTimer(m_hWnd, kRefreshTimer);
    CDialog::OnOK();
}

void CServiceControlDlg::OnCancel()
{
    // Esc and the close box end the window the way Exit does.
    OnOK();
}
