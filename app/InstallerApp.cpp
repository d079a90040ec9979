#include "app/InstallerApp.h"

#include "installer/InstallerDlg.h"

CInstallerApp theApp;

namespace
{
// The exit code of a start the main window refused.
const int kRefusedExitCode = 1;
} // namespace

BOOL CInstallerApp::InitInstance()
{
    CInstallerDlg dlg;
    m_pMainWnd = &dlg;
    const INT_PTR result = dlg.DoModal();
    m_pMainWnd = nullptr;
    m_nExitCode = result == CInstallerDlg::kStartRefused ? kRefusedExitCode : 0;

    // The main window has closed: end the program without a message loop.
    return FALSE;
}

int CInstallerApp::ExitInstance()
{
    return m_nExitCode;
}
