#include "about/AboutDlg.h"
#include "installer/InstallerDlg.h"

// The system menu's About entry and the "About?" button both land here; each
// opening gets a fresh window, so every link starts out unvisited.
void ShowAboutBox()
{
    CAboutDlg about;
    about.DoModal();
}

void CInstallerDlg::OnAbout()
{
    ShowAboutBox();
}
