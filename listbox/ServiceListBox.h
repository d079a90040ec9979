#pragma once
#include <windows.h>

// Fills the combo box with the installed services a user may pick (see
// ListInstalledServices). Reports its own failures in message boxes; the box
// keeps its entries when nothing could be listed.
void FillServiceList(HWND comboBox);
