#pragma once
#include <windows.h>

// Fills the combo box with the installed services a user may pick: the subkeys
// of the Services key whose service is neither disabled nor a kernel or file
// system driver, in registry order. Reports its own failures; keeps no handle.
void FillServiceList(HWND comboBox);
