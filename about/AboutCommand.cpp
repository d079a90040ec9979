#include "installer/InstallerDlg.h"

// The About window arrives with the hyperlink control.
void ShowAboutBox() {}

void CInstallerDlg::OnAbout()
{
    ShowAboutBox();
}
