#pragma once
// Every message to the user goes through AfxMessageBox. Tests that run the
// windows in-process install a handler that records the text and answers.
#include <windows.h>

#ifdef KORVALD_TEST_SEAMS
#include <functional>
#endif

#include "framework/String.h"

// style as the windows give it (0 gets the exclamation icon added); returns the
// button pressed (IDOK, IDYES, IDNO...).
int AfxMessageBox(const char* text, UINT style = MB_OK, UINT helpId = 0);

#ifdef KORVALD_TEST_SEAMS
using MessageBoxHandler = std::function<int(const CString& text, UINT style)>;
// Installs a handler in place of the real message box; returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
#endif
