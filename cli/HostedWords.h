#pragma once
// The words of `korvaldc set NAME FIELD VALUE...` for a service run by
// Korvald's host, and the words korvaldc shows for its settings, all taken
// from the table of hosted values. Pure: no registry call.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "services/hosting/HostedSettings.h"

// The fields that change the hosted program's settings, as the usage lists
// them: "app, dir, args, stdout, stderr, rotate-bytes, exit, restart-delay, env...".
std::string HostedFields();

bool IsHostedField(const std::string& field);

// The field's words as a change of the one setting it names. A text field
// takes one text (an empty one removes the value, so that its default applies;
// a required one cannot be empty); args takes the program's arguments, one
// word each (none, or one empty word, removes them); a number field a decimal
// number that fits a DWORD; exit restart, ignore or exit. False, with
// `problem` saying why, when they make no change. `stored`, the service's
// values as stored, decides how args are written: for a service that runs a
// batch file, quoted for cmd (JoinProgramArguments), after the interpreter's
// words up to the file ("/c "<file>"") as they were.
bool ParseHostedField(const std::string& field, const std::vector<std::string>& values, hosted::SettingsChange& change,
                      std::string& problem, const hosted::StoredSettings* stored = nullptr);

// `set`'s usage for the hosted fields, wrapped as the rest of the usage.
std::string HostedFieldsUsage();

// A value as `config` shows it: in the words `set` takes (an exit action in
// lower case), an empty text or a zero by what it stands for.
std::string HostedShown(const hosted::Value& value, const hosted::Settings& settings);
// The same without the words around it, for --json.
std::string HostedJsonText(const hosted::Value& value, const hosted::Settings& settings);
// A value in config --json: a text or word as a string (UTF-8), a number as a
// number, a switch as true or false, a list and the stop steps skipped as
// arrays, "all" for an affinity to every processor.
nlohmann::ordered_json HostedJson(const hosted::Value& value, const hosted::Settings& settings);

// The program's arguments as one command-line tail, each quoted with the
// host's own routine where the C runtime would split it otherwise.
std::string JoinArguments(const std::vector<std::string>& arguments);
// The same for a given program: a batch file's arguments reach it through
// cmd, so they are quoted by cmd's rule instead (host::JoinBatchArguments).
std::string JoinProgramArguments(const std::string& program, const std::vector<std::string>& arguments);
// A batch file's arguments that cmd cannot hand it (a line break ends its
// command line): the refusal, empty when there is none.
std::string BatchArgumentsProblem(const std::vector<std::string>& arguments);

// Digits only, "0" to "4294967295" (leading zeros allowed).
bool ParseDword(const std::string& text, DWORD& value);

// restart, ignore, exit: the exit action in korvaldc's words (lower case).
bool ExitActionFromWord(const std::string& word, hosted::ExitAction& action);
std::string ExitActionWord(hosted::ExitAction action);
