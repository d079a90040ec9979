#include "installer/InstallerDlg.h"

#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "properties/PropertiesWindow.h"
#include "services/commands/ServiceCommands.h"
#include "services/scm/ServiceConfig.h"

void CInstallerDlg::OnProperties()
{
    CWaitCursor wait;
    UpdateData(TRUE);

    commands::CommandHandles handles(m_hSCManager, m_hService);
    // Read-only: whoever may look at the service is shown it; Apply asks for what it writes.
    const commands::CommandResult opened =
        commands::OpenServiceFor(handles, m_strServiceName.str(), SC_MANAGER_CONNECT, scm::kConfigReadAccess);
    if (!opened.Succeeded()) {
        AfxMessageBox(commands::ServiceOpenErrorText(opened), MB_ICONSTOP);
        return;
    }

    RunPropertiesWindow(m_hSCManager, m_hService, m_strServiceName);
}
