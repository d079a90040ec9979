#pragma once
#include "framework/WinApp.h"

// The application: runs the main window as a modal dialog and ends with it.
class CInstallerApp : public CWinApp
{
  public:
    BOOL InitInstance() override;
    int ExitInstance() override;

  private:
    int m_nExitCode = 0;
};
