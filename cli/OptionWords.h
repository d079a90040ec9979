#pragma once
// The words korvaldc prints for a service's state. Pure: no SCM call. The
// words of a service's settings are the catalogue's (services/settings).
#include <windows.h>

#include <string>
#include <vector>

// The state words of `korvaldc status`: stopped, start_pending, ...; "" for a
// value the SCM does not define.
std::string StateWord(DWORD state);
// The controls a service accepts, of those a script may send: stop,
// pause_continue, shutdown, in that order.
std::vector<std::string> AcceptsWords(DWORD controlsAccepted);
