#include "app/InstallerApp.h"

#include "installer/InstallerDlg.h"

CInstallerApp theApp;

BOOL CInstallerApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControlsStatic();

    CInstallerDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // The main window has closed: end the program without a message loop.
    return FALSE;
}
