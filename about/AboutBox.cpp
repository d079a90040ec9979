#include "about/AboutBox.h"

#include "about/AboutDlg.h"

void ShowAboutBox()
{
    CAboutDlg about;
    about.DoModal();
}
