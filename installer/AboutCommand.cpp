#include "about/AboutBox.h"
#include "installer/InstallerDlg.h"

// The system menu's About entry and the "About?" button both land here.
void CInstallerDlg::OnAbout()
{
    ShowAboutBox();
}
