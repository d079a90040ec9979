#pragma once
// Runs the program's windows in-process and drives them from the test through
// CDialog's modal hook: the main window with its start-up notice answered, and
// the dependencies window whenever a command opens it.
#include <functional>
#include <string>
#include <vector>

#include "dependencies/DependenciesDlg.h"
#include "installer/InstallerDlg.h"

namespace harness
{

// The main window's form as a test fills it (indices as the controls count them).
struct Form {
    std::string name;
    std::string displayName;
    std::string path;
    int typeIndex = 0;
    bool interactive = false;
    int startIndex = 3;
    int errorIndex = 0;
    bool dependent = false;
};

class WindowRunner
{
  public:
    WindowRunner();
    ~WindowRunner();
    WindowRunner(const WindowRunner&) = delete;
    WindowRunner& operator=(const WindowRunner&) = delete;

    // What to do with each dependencies window that opens, in order; a window
    // the script leaves running is cancelled and the test fails.
    void OnDependencies(std::function<void(CDependenciesDlg&)> script) { m_scripts.push_back(std::move(script)); }
    int DependenciesWindowsShown() const { return m_shown; }

    // Creates the main window, runs `body` on it once it is up, and ends it.
    void RunMainWindow(const std::function<void(CInstallerDlg&)>& body);
    // Runs a dependencies window on its own; the next script drives it.
    void RunDependenciesWindow(CDependenciesDlg& dialog);

  private:
    void Drive(CDialog& dialog);

    CDialog::ModalHook m_previous;
    CInstallerDlg* m_main = nullptr;
    std::function<void(CInstallerDlg&)> m_body;
    std::vector<std::function<void(CDependenciesDlg&)>> m_scripts;
    size_t m_next = 0;
    int m_shown = 0;
};

// The main window with its form but without the start-up checks, which belong
// to another command and would end this process on a second run.
class FormOnlyInstallerDlg : public CInstallerDlg
{
  public:
    BOOL OnInitDialog() override { return CDialog::OnInitDialog(); }
};

// Runs the main window's control command for this name and display name on a
// form-only main window; `script` drives each control window it opens. The
// modal hook is left unset afterwards.
void RunControlCommand(const std::string& name, const std::string& displayName,
                       const std::function<void(CDialog&)>& script);

// Writes the form into the main window's controls.
void FillForm(CInstallerDlg& dialog, const Form& form);

// Sends a button click to a control of the dialog, as the button itself would.
void Click(CDialog& dialog, int id);
// The entries of a list box, in its order.
std::vector<std::string> ListItems(HWND list);
// Selects the entry with exactly this text; false when there is none.
bool SelectListEntry(HWND list, const std::string& text);

} // namespace harness
