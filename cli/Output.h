#pragma once
// What korvaldc prints: results on standard output, every error as one line on
// standard error, in the windows' own texts.
//
// Every text given to these functions is UTF-8. Text that comes from the ANSI
// code page (the SCM's and the registry's narrow calls, the system's messages,
// the words of a verb that takes them in the code page) is converted once with
// AnsiToUtf8 where it is printed.
// A console is written through the wide console call, so that it shows every
// character whatever its code page; a pipe or a file gets the UTF-8 bytes.
#include <windows.h>

#include <string>
#include <vector>

#include "base/Utf8.h"
#include "services/audit/AuditRules.h"
#include "services/ErrorText.h"

using base::AnsiToUtf8;

// Writes the text and a line end on standard output.
void PrintLine(const std::string& text);
// Writes the message, flattened, on standard error.
void PrintError(const std::string& message);

// Prints the message on standard error and returns the code, for
// `return Fail(code, text);`.
int Fail(DWORD code, const std::string& message);

// A line on standard error for each path of a hosted service that others than
// administrators may write: the install goes on, and --json output stays JSON.
void PrintWritableWarnings(const std::vector<audit::Row>& rows);

// Writes the text as it is (several lines) on standard output or standard error.
void PrintText(const std::string& text);
void PrintTextToError(const std::string& text);
