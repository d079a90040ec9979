#pragma once
// A hosted service's preshutdown time: how long Windows waits, at shutdown,
// for the host to walk its stop steps. Set where the service is made or
// changed, by an administrator; the host itself only reads it (a service
// running as Local Service, Network Service, a virtual or a user account may
// not change its own configuration).
#include <windows.h>

#include <string>

#include "base/TextEncoding.h"

namespace hosted
{

// The time the service's stop steps need (StopStepsTime of its settings as
// stored); 0 when its settings cannot be read.
DWORD NeededPreshutdown(const std::string& serviceName, base::TextEncoding encoding = base::TextEncoding::Ansi);

// The service's preshutdown time, through a handle opened for query config
// alone; ERROR_SUCCESS or the code of the failed call.
DWORD ReadPreshutdown(SC_HANDLE scManager, const std::string& serviceName, DWORD* milliseconds,
                      base::TextEncoding encoding = base::TextEncoding::Ansi);
// Writes it as given, through a handle opened for change config alone.
DWORD WritePreshutdown(SC_HANDLE scManager, const std::string& serviceName, DWORD milliseconds,
                       base::TextEncoding encoding = base::TextEncoding::Ansi);

// Raises the preshutdown time to what the stop steps need when it is shorter,
// and leaves a longer one as it is (an administrator's own choice): the one
// rule of install, adopt and a change of stop times when no time is given.
// Opens the service for change config only when it writes.
DWORD RaisePreshutdownWhenShort(const std::string& serviceName, base::TextEncoding encoding = base::TextEncoding::Ansi);

} // namespace hosted
