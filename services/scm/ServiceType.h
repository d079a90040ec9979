#pragma once
// The two questions the program asks of a service type. They differ on odd
// combinations of bits, so each has its own name.
#include <windows.h>

namespace scm
{
// True when any Win32 bit is set (own or shared process, interactive or not,
// alone or with other bits): a program the SCM starts in user mode under an
// account. How the audit reads a type.
bool HasWin32ServiceBit(DWORD serviceType);

// True for exactly an own- or a shared-process service, interactive or not:
// what install can create, quote the path of and offer the host for.
bool IsOwnOrSharedProcess(DWORD serviceType);

} // namespace scm
