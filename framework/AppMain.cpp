// Entry point of the program: hands control to the one application object.
#include "framework/WinApp.h"

#include <commctrl.h>

#include "base/GuardCallback.h"
#include "base/SystemLibraries.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    base::LoadLibrariesFromSystem32();
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->m_hInstance = instance;

    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    int exitCode = 0;
    base::GuardCallback([&] {
        if (!app->InitInstance())
            exitCode = app->ExitInstance();
    });
    return exitCode;
}
