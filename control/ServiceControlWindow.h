#pragma once
// Runs the service control window, modal, for a service the caller opened;
// `label` names the service in the window. The caller keeps and closes both handles.
#include <windows.h>

#include "framework/String.h"

void RunServiceControlWindow(SC_HANDLE scManager, SC_HANDLE service, const CString& label);
