#include "installer/InstallerDlg.h"

#include "services/ControlMessages.h"
#include "control/ServiceControlWindow.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "services/CommandHandles.h"
#include "services/InstallMessages.h"
#include "platform/Scm.h"

void CInstallerDlg::OnControl()
{
    CWaitCursor wait;
    UpdateData(TRUE);

    CommandHandles handles(m_hSCManager, m_hService);
    if (!handles.SetScManager(platform::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE))) {
        AfxMessageBox(kScmOpenErrorText, MB_ICONSTOP);
        return;
    }

    SC_HANDLE opened = platform::OpenServiceA(m_hSCManager, m_strServiceName, GENERIC_WRITE | SERVICE_ALL_ACCESS);
    const DWORD openError = opened ? ERROR_SUCCESS : ::GetLastError();
    if (!handles.SetService(opened)) {
        AfxMessageBox(OpenServiceErrorText(openError), MB_ICONSTOP);
        return;
    }

    // The label is the form's display name, not the name that was opened.
    RunServiceControlWindow(m_hSCManager, m_hService, m_strDisplayName);
}
