#pragma once
// Runs the properties window, modal, for a service the caller opened with
// kConfigReadAccess through `scManager`; the caller keeps and closes both handles.
#include <windows.h>

#include "framework/String.h"

void RunPropertiesWindow(SC_HANDLE scManager, SC_HANDLE service, const CString& serviceName);
