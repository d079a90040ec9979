#include "installer/InstallerDlg.h"

#include "control/ServiceControlWindow.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "services/commands/ServiceCommands.h"

void CInstallerDlg::OnControl()
{
    CWaitCursor wait;
    UpdateData(TRUE);

    // The window's buttons share one opening, so it asks for every control.
    commands::CommandHandles handles(m_hSCManager, m_hService);
    const commands::CommandResult opened =
        commands::OpenServiceFor(handles, m_strServiceName.str(), GENERIC_WRITE, GENERIC_WRITE | SERVICE_ALL_ACCESS);
    if (!opened.Succeeded()) {
        AfxMessageBox(commands::ServiceOpenErrorText(opened), MB_ICONSTOP);
        return;
    }

    // The label is the form's display name, not the name that was opened.
    RunServiceControlWindow(m_hSCManager, m_hService, m_strDisplayName);
}
