#pragma once
// Runs the properties command of the main window in-process and drives the
// properties window (and the dependencies window it opens) from the test, and
// reads a service's configuration back straight through advapi32.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "dependencies/DependenciesDlg.h"
#include "installer/InstallerDlg.h"
#include "integration/WindowRunner.h"
#include "properties/PropertiesDlg.h"

namespace harness
{

struct PropertiesRun {
    bool opened = false;       // a properties window was created
    bool shown = false;        // it was still running when its script began
    bool endedByItself = true; // it had ended when the script returned
    std::string caption;
    SC_HANDLE handlesAfter[2] = {nullptr, nullptr}; // the main window's fields after the command
};

// Runs OnProperties for `name`; `script` drives the window while it runs and
// `dependencies` each dependencies window it opens. A window the script leaves
// open is cancelled.
PropertiesRun RunPropertiesCommand(const std::string& name, const std::function<void(CPropertiesDlg&)>& script,
                                   const std::function<void(CDependenciesDlg&)>& dependencies = nullptr);

// Sets a control as the user would leave it (text, list selection, check).
void SetText(HWND dialog, int id, const std::string& text);
std::string GetText(HWND dialog, int id);
void SelectIndex(HWND dialog, int id, int index);
int SelectedIndex(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool checked);
bool IsEnabled(HWND dialog, int id);
bool IsShown(HWND dialog, int id);
// Checks the radio button and tells the window, as a click does.
void ChooseRadio(CDialog& dialog, int id);

// The configuration as the SCM answers it, straight through advapi32. Wine's
// SCM reports no dependencies: they are read from the registry instead.
struct RawConfig {
    std::string name;
    bool read = false;
    DWORD serviceType = 0, startType = 0, errorControl = 0;
    std::string path, group, account, displayName;
    std::vector<std::string> dependencies;
    bool descriptionRead = false;
    std::string description;
};
RawConfig ReadRawConfig(const std::string& name);
// Sets the service's load-order group straight through advapi32.
bool SetRawGroup(const std::string& name, const std::string& group);

} // namespace harness
