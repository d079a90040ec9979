#include "installer/InstallerDlg.h"

// The control command arrives with the service control window.
void CInstallerDlg::OnControl() {}
