#pragma once
// Runs the properties window, modal, for a service the caller opened with
// kConfigAccess; the caller keeps and closes the handle.
#include <windows.h>

#include "framework/String.h"

void RunPropertiesWindow(SC_HANDLE service, const CString& serviceName);
