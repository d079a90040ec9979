#pragma once
// Driving a window's controls from the test's own thread: clicks sent as the
// button itself would send them, and the text a control shows.
#include <windows.h>

#include <string>

namespace harness
{

// Sends a button click for control id to its dialog.
void Click(HWND dialog, int id);
// The text of a window (a control, a dialog's caption).
std::string Text(HWND window);
// The text of control id of the dialog.
std::string Text(HWND dialog, int id);

} // namespace harness
