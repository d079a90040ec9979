#include "installer/InstallerDlg.h"

// Install and uninstall arrive with the dependencies window.
void CInstallerDlg::OnInstall() {}
void CInstallerDlg::OnUninstall() {}
void CInstallerDlg::GetServiceParameters(DWORD&, DWORD&, DWORD&, DWORD&) {}
