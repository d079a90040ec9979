#pragma once
// The Application event log source of a hosted service: named after the
// service (the host writes under that name), with korvaldc.exe's message table,
// so that the Event Viewer shows the host's lines as they were written.
#include <windows.h>

#include <string>

#include "base/TextEncoding.h"

namespace hosted
{
// "<Services key>\EventLog\Application\<service>", relative to HKLM.
std::string EventSourceKeyPath(const std::string& serviceName);

// Creates the source's key with EventMessageFile (the host program) and
// TypesSupported (error, warning, information). Returns the registry code; a
// key it made is removed again when a value cannot be written. The service's
// name is text of `encoding`; the host's path is in the ANSI code page.
// A source of that name that is not Korvald's (IsHostMessageFile: its
// EventMessageFile names no korvaldc.exe) belongs to another program and is
// never overwritten: nothing is written, *foreign is set and the answer is
// ERROR_SUCCESS.
LONG RegisterHostEventSource(const std::string& serviceName, const std::string& hostPath, bool* foreign,
                             base::TextEncoding encoding = base::TextEncoding::Ansi);

// The line an install adds when the service's source was another program's.
std::string ForeignEventSourceText(const std::string& serviceName);

// Removes the service's source when it is the host's; another program's
// source of the same name is left alone, and a missing one is no failure.
void RemoveHostEventSource(const std::string& serviceName, base::TextEncoding encoding = base::TextEncoding::Ansi);

} // namespace hosted
