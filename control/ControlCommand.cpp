#include "installer/InstallerDlg.h"

#include "control/ControlMessages.h"
#include "control/ServiceControlDlg.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "platform/Scm.h"

namespace {
// The command's handles live in the window's members while it runs; they are
// null again on every way out.
class HandleMembersReset {
public:
    HandleMembersReset(SC_HANDLE& scManager, SC_HANDLE& service) : m_scManager(scManager), m_service(service) {}
    ~HandleMembersReset()
    {
        m_service = nullptr;
        m_scManager = nullptr;
    }
    HandleMembersReset(const HandleMembersReset&) = delete;
    HandleMembersReset& operator=(const HandleMembersReset&) = delete;

private:
    SC_HANDLE& m_scManager;
    SC_HANDLE& m_service;
};
} // namespace

void CInstallerDlg::OnControl()
{
    CWaitCursor wait;
    UpdateData(TRUE);

    HandleMembersReset membersReset(m_hSCManager, m_hService);
    // Declared in this order so that the manager closes first, then the service.
    platform::ScHandle service;
    platform::ScHandle scManager;

    scManager.reset(platform::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE));
    m_hSCManager = scManager.get();
    if (!scManager) {
        AfxMessageBox("Error while opening Service Control Manager.", MB_ICONSTOP);
        return;
    }

    SC_HANDLE opened = platform::OpenServiceA(scManager.get(), m_strServiceName, GENERIC_WRITE | SERVICE_ALL_ACCESS);
    const DWORD openError = opened ? ERROR_SUCCESS : ::GetLastError();
    service.reset(opened);
    m_hService = service.get();
    if (!service) {
        AfxMessageBox(OpenServiceErrorText(openError), MB_ICONSTOP);
        return;
    }

    {
        CServiceControlDlg dialog;
        dialog.m_hSCManager = m_hSCManager;
        dialog.m_hService = m_hService;
        // The label is the form's display name, not the name that was opened.
        dialog.m_strServiceLabel = m_strDisplayName;
        dialog.DoModal();
    }
}
