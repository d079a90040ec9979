#pragma once
// What korvaldc prints: results on standard output, every error as one line on
// standard error, in the windows' own texts.
#include <windows.h>

#include <string>

#include "services/commands/ErrorText.h"

// Text from the ANSI code page (the SCM's and the registry's) as UTF-8, which
// a JSON document is made of.
std::string AnsiToUtf8(const std::string& text);

// Writes the text and a line end on standard output.
void PrintLine(const std::string& text);
// Writes the message, flattened, on standard error.
void PrintError(const std::string& message);

// Prints the message on standard error and returns the code, for
// `return Fail(code, text);`.
int Fail(DWORD code, const std::string& message);

// Writes the text as it is (several lines) on standard output or standard error.
void PrintText(const std::string& text);
void PrintTextToError(const std::string& text);
