#include "control/ServiceControlWindow.h"

#include "control/ServiceControlDlg.h"

void RunServiceControlWindow(SC_HANDLE scManager, SC_HANDLE service, const CString& label)
{
    CServiceControlDlg dialog;
    dialog.m_hSCManager = scManager;
    dialog.m_hService = service;
    dialog.m_strServiceLabel = label;
    dialog.DoModal();
}
