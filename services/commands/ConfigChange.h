#pragma once
// Writing a change of a service's configuration: the SCM's items and, for a
// service run by Korvald's host, its program's settings. The properties
// window's Apply and korvaldc set both write through here. Everything the
// change writes to is opened first, each with only the rights its items need,
// so that a refusal leaves the service exactly as it was.
#include <windows.h>

#include <string>

#include "services/hosting/HostedSettings.h"
#include "services/scm/Secret.h"
#include "services/scm/ServiceConfig.h"

namespace commands
{
struct ConfigChange {
    const scm::ServiceConfig* current = nullptr; // as read
    const scm::ServiceConfig* desired = nullptr; // the SCM's items wanted; what equals `current` is not written
    const scm::Secret* password = nullptr;       // may be null
    hosted::SettingsChange hosted;               // empty: none
    // The name's and the SCM's texts' encoding; the host's settings are ANSI.
    base::TextEncoding encoding = base::TextEncoding::Ansi;
};

struct ConfigChangeResult {
    // The SCM's items. A service that could not be opened for them fails at
    // the first item to write, with the open's code, and nothing is written.
    scm::WriteResult scm;
    // The host's settings, written after the SCM's items and only when all of
    // those were (a failed item ends the write before them): the code, and
    // the value (or "Parameters", the key) it names.
    LONG hostedError = ERROR_SUCCESS;
    const char* hostedFailedValue = nullptr;

    bool HostedWritten() const { return !scm.failed && hostedError == ERROR_SUCCESS; }
};

// Writes `change` to the service `name`, opened afresh through `scManager`.
// The order: the host's settings checked, the service opened (for
// WriteAccess) when an SCM item is to be written, the Parameters key opened
// when a setting is; then the SCM's items (WriteServiceConfig), then the settings.
// A change of the stop times then raises the preshutdown time when it is
// shorter than they need (hosted::RaisePreshutdownWhenShort).
ConfigChangeResult WriteConfigChange(SC_HANDLE scManager, const std::string& name, const ConfigChange& change);

} // namespace commands
