#include "installer/InstallerDlg.h"

#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "platform/Scm.h"
#include "properties/PropertiesWindow.h"
#include "services/CommandHandles.h"
#include "services/ControlMessages.h"
#include "services/ServiceConfig.h"

void CInstallerDlg::OnProperties()
{
    CWaitCursor wait;
    UpdateData(TRUE);

    CommandHandles handles(m_hSCManager, m_hService);
    if (!handles.SetScManager(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT))) {
        AfxMessageBox("Error while opening Service Control Manager.", MB_ICONSTOP);
        return;
    }

    SC_HANDLE opened = platform::OpenServiceA(m_hSCManager, m_strServiceName, kConfigAccess);
    const DWORD openError = opened ? ERROR_SUCCESS : ::GetLastError();
    if (!handles.SetService(opened)) {
        AfxMessageBox(OpenServiceErrorText(openError), MB_ICONSTOP);
        return;
    }

    RunPropertiesWindow(m_hService, m_strServiceName);
}
