#pragma once
// The form's choices as the SCM's values.
#include <windows.h>

namespace scm
{
// GENERIC_WRITE with SERVICE_ALL_ACCESS: what install and uninstall ask of a service.
const DWORD kServiceAccess = GENERIC_WRITE | SERVICE_ALL_ACCESS;

// By the selection index of the service-type box: own process, shared process,
// kernel driver, file system driver. The interactive bit is set on every type,
// the drivers included, when `interactive` is TRUE. Each mapping leaves `value`
// as the caller set it for an index its table lacks (the form gives none such).
void MapServiceType(int index, BOOL interactive, DWORD& value);
// By the start radio group, whose order is not the SCM's: boot, system,
// disabled, manual, automatic.
void MapStartType(int index, DWORD& value);
// By the error-control radio group: ignore, normal.
void MapErrorControl(int index, DWORD& value);
// The radios the main window's form starts with: Manual (starts on demand)
// and Ignore (log the error and continue).
const int kManualStartRadio = 3;
const int kIgnoreErrorRadio = 0;

} // namespace scm
