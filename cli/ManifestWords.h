#pragma once
// The services file as korvaldc reads and writes it: the words it shares with
// korvaldc config and set, and its texts in the ANSI code page the SCM's calls take.
#include <string>
#include <vector>

#include "services/manifest/Manifest.h"

// The words of type, start and error, and the recovery limits, from the
// tables korvaldc's other verbs use.
const manifest::Words& FileWords();

// Every text of the entries from the file's UTF-8 into the ANSI code page;
// false, naming the entry and key, for a text with a character it lacks.
bool EntriesToAnsi(std::vector<manifest::Entry>& entries, manifest::Error* error);
