#pragma once
// The controls of its own that Korvald's host accepts, with the codes the
// other wrapper gave them, so that its scheduled tasks keep working.
#include <windows.h>

namespace hosted
{

// Rotate the output files now (the other wrapper's `rotate`): with
// AppRotateOnline they rotate at the next line written, else nothing changes.
const DWORD kRotateControl = 128;

} // namespace hosted
