#pragma once
// The words of `korvaldc set NAME FIELD VALUE...` for a service run by
// Korvald's host, and the words korvaldc shows for its settings. Pure: no
// registry call.
#include <windows.h>

#include <string>
#include <vector>

#include "services/HostedSettings.h"

// The fields that change the hosted program's settings, as the usage lists them.
extern const char kHostedFields[]; // "app, dir, args, stdout, stderr, rotate-bytes, exit, restart-delay"

bool IsHostedField(const std::string& field);

// The field's words as a change of the one setting it names. app, dir, stdout
// and stderr take one text (an empty one removes dir, stdout or stderr, so
// that its default applies; app cannot be empty); args takes the program's
// arguments, one word each (none, or one empty word, removes them);
// rotate-bytes and restart-delay a decimal number that fits a DWORD; exit
// restart, ignore or exit. False, with `problem` saying why, when they make no change.
bool ParseHostedField(const std::string& field, const std::vector<std::string>& values, hosted::SettingsChange& change,
                      std::string& problem);

// The program's arguments as one command-line tail, each quoted with the
// host's own routine where the C runtime would split it otherwise.
std::string JoinArguments(const std::vector<std::string>& arguments);

// Digits only, "0" to "4294967295" (leading zeros allowed).
bool ParseDword(const std::string& text, DWORD& value);

// restart, ignore, exit: the exit action in korvaldc's words (lower case).
bool ExitActionFromWord(const std::string& word, hosted::ExitAction& action);
std::string ExitActionWord(hosted::ExitAction action);
