#pragma once
// Drives Korvald.exe from outside, the way a user would: starts the process,
// finds its windows, reads and answers message boxes, reads and sets controls,
// sends commands and collects the exit code. Runs under wine beside Korvald on
// the same wineserver and display. Every wait polls with a generous deadline.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace driver
{

// Generous: a loaded machine under wine can take seconds to show a window.
const DWORD kDefaultTimeoutMs = 20000;

// Windows path of Korvald.exe in the build's bin folder.
std::string KorvaldPath();

// The main window's caption.
extern const char kMainTitle[];

// Calls predicate every 50 ms until it returns true or timeoutMs has passed;
// returns its last result.
bool WaitUntil(const std::function<bool()>& predicate, DWORD timeoutMs = kDefaultTimeoutMs);

// A started program. The destructor kills it if it still runs.
class Process
{
  public:
    // Starts the program (Korvald.exe by default); Valid() tells if it started.
    explicit Process(const std::string& path = KorvaldPath());
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Valid() const { return m_process != nullptr; }
    DWORD Id() const { return m_id; }
    bool Running() const;
    // Waits until the process has ended; false if it still runs at the deadline.
    bool WaitForExit(DWORD timeoutMs = kDefaultTimeoutMs);
    // Exit code of the ended process; STILL_ACTIVE while it runs.
    DWORD ExitCode() const;
    // Ends the process at once and waits until it is gone.
    void Kill();

  private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
};

// Kills every process started through Process that still runs (test end).
void KillLeftovers();

// Gets a started Korvald past its administrator notice (answered OK) to its
// main window; null when it did not start, or the notice or the window did
// not come.
HWND StartToMainWindow(const Process& korvald);

// ---- windows of a process ----

// Visible top-level windows of the process, in z-order.
std::vector<HWND> TopWindows(DWORD pid);
// Visible top-level window of the process with exactly this title, or null.
HWND FindTopWindow(DWORD pid, const std::string& title);
// Waits for FindTopWindow to find the window; null at the deadline.
HWND WaitForTopWindow(DWORD pid, const std::string& title, DWORD timeoutMs = kDefaultTimeoutMs);
// Text of a window or control (WM_GETTEXT, works across processes).
std::string GetText(HWND hwnd);
// Window class name.
std::string GetClass(HWND hwnd);

// ---- message boxes ----

enum class Icon { None, Stop, Question, Exclamation, Information, Unknown };
const char* IconName(Icon icon);

struct MessageBoxInfo {
    HWND hwnd = nullptr;
    HWND owner = nullptr;
    std::string text;         // the static with id 0xFFFF
    Icon icon = Icon::None;   // told by comparing the shown image with the system icons
    std::vector<int> buttons; // ids of the visible buttons, left to right (IDOK, IDYES, IDNO...)
};

// The visible message box (dialog class #32770 captioned "Korvald") of the
// process, or null. Several at once cannot happen: they are modal on one thread.
HWND FindMessageBox(DWORD pid, const std::string& caption = "Korvald");
// Waits for a message box and reads it; hwnd is null at the deadline.
MessageBoxInfo WaitForMessageBox(DWORD pid, DWORD timeoutMs = kDefaultTimeoutMs);
MessageBoxInfo ReadMessageBox(HWND box);
// The style bits (icon and buttons) the box shows, for comparing with the style
// the program asked for: e.g. MB_ICONSTOP | MB_OK == 16.
UINT StyleOf(const MessageBoxInfo& box);
// Clicks a button of a message box or dialog (BM_CLICK): a check box or radio
// button changes its state, and the dialog gets BN_CLICKED. Does not wait for
// the effect.
void PressButton(HWND dialog, int id);
// Answers the process's next message box with the button; returns what it said.
MessageBoxInfo AnswerMessageBox(DWORD pid, int button, DWORD timeoutMs = kDefaultTimeoutMs);

// ---- controls of a dialog ----

HWND Control(HWND dialog, int id);
std::string ControlText(HWND dialog, int id);
// Sets the text as a program would (WM_SETTEXT); notifications may follow.
void SetControlText(HWND dialog, int id, const std::string& text);
// Types the text key by key into the control (the edit field of a combo box
// for a combo) as the user would, each character a WM_CHAR.
void TypeText(HWND dialog, int id, const std::string& text);
// Clicks the control with the left mouse button on the real input, near its
// left edge and halfway down.
void MouseClick(HWND control);
// Presses and releases a key on the real keyboard input (SendInput), after
// bringing the window forward; it reaches the control with the focus there.
void PressKey(HWND window, UINT virtualKey);
bool IsChecked(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);
bool IsVisible(HWND dialog, int id);
std::vector<std::string> ComboItems(HWND dialog, int id);
// Entries of a list box, in order.
std::vector<std::string> ListItems(HWND list);
int ComboSelection(HWND dialog, int id); // CB_ERR (-1) when none
// The cells of a list view in report mode, row by row, the first `columns`
// columns of each; read through a buffer in the list's own process.
std::vector<std::vector<std::string>> ListViewRows(HWND list, int columns);
// Selects and focuses the row as a click would; the dialog is told
// (LVN_ITEMCHANGED) before this returns.
bool SelectListViewRow(HWND list, int row);
// Picks the entry as the user would from the drop-down list: selects it and
// notifies the dialog with CBN_SELCHANGE.
void PickComboItem(HWND dialog, int id, int index);

// ---- the file dialog ----

// The "File name" field of an open or save dialog (the edit inside its combo
// box, or the plain edit of the older layout), or null.
HWND FileNameField(HWND fileDialog);
// Waits for the process's "Open" dialog, enters the path as the file name and
// confirms it; true once the dialog has gone.
bool ChooseFileInOpenDialog(DWORD pid, const std::string& path, DWORD timeoutMs = kDefaultTimeoutMs);

// ---- commands ----

// Posts WM_COMMAND (id, code) to the window, as a control would.
void PostCommand(HWND hwnd, int id, UINT code = BN_CLICKED);
// Posts WM_SYSCOMMAND, as the system menu or the frame's buttons would.
void PostSysCommand(HWND hwnd, UINT command);
// Sends WM_SYSCOMMAND and returns once it has been handled; only for commands
// that open no modal window (the send would wait for it to close).
bool SendSysCommand(HWND hwnd, UINT command);
// The window with the keyboard focus in the thread that owns hwnd, or null.
HWND FocusedWindow(HWND hwnd);
// Id of the focused control of the dialog, 0 when the focus is elsewhere. The
// edit field inside a combo box counts as the combo box.
int FocusedControlId(HWND dialog);
// Returns once the window's thread has finished the message it was handling
// (a sent WM_NULL is answered). Use it after seeing the effect of posted input,
// before checking that something else did not happen.
bool Sync(HWND hwnd);

} // namespace driver
