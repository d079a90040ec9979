#pragma once
// What the user is told when a link cannot be opened.
#include "framework/String.h"

// The reason for a failed link result (a code of the shell or of WinExec);
// codes without a reason of their own get "Unknown Error (<code>) occurred.".
CString LinkErrorReason(int code);

// The whole message: "Can't open link:", a blank line, the reason.
CString LinkErrorMessage(int code);
