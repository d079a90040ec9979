#pragma once
// A service's security descriptor as the settings show it: its DACL in SDDL,
// in the system's own spelling, so that two texts of one DACL compare equal.
// Read with READ_CONTROL (the owner and the group too: a system that keeps no
// descriptor answers one without an owner), written with WRITE_DAC and read
// back, since a system may take the write and keep nothing.
#include <windows.h>

#include <string>

#include "base/TextEncoding.h"
#include "services/scm/ServiceConfig.h"

namespace scm
{
// The rights the read asks for, on a handle of its own.
const DWORD kSecurityReadAccess = READ_CONTROL;
// The rights the write asks for: the read-back reads it again.
const DWORD kSecurityWriteAccess = WRITE_DAC | READ_CONTROL;

// `sddl` (the D: part alone, DaclOnlyProblem) as the system spells it again.
// ERROR_SUCCESS, or ERROR_INVALID_PARAMETER with the refusal's words after
// the setting's name in `problem`.
DWORD CanonicalDacl(const std::string& sddl, std::string* canonical, std::string* problem);

// The DACL of the service opened as `service` (READ_CONTROL): Read with its
// SDDL, NotSupported (ERROR_NOT_SUPPORTED) when the system's answer has no
// owner, Failed with the code of a failed call.
ConfigItem<std::string> ReadServiceSecurity(SC_HANDLE service);
// The same, the service `name` opened through `scManager` for the read alone.
ConfigItem<std::string> ReadServiceSecurity(SC_HANDLE scManager, const std::string& name,
                                            base::TextEncoding encoding = base::TextEncoding::Ansi);

// SetServiceObjectSecurity of the DACL `sddl` (canonical), then the read-back:
// FALSE with the reason in GetLastError, ERROR_NOT_SUPPORTED when the DACL
// read back is not the one written.
BOOL ChangeServiceSecurity(SC_HANDLE service, const std::string& sddl);

} // namespace scm
