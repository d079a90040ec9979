#pragma once
// The services file as korvaldc reads and writes it: the words it shares with
// korvaldc config and set.
#include <string>
#include <vector>

#include "services/manifest/Manifest.h"

// The words of type, start and error, and the recovery limits, from the
// tables korvaldc's other verbs use.
const manifest::Words& FileWords();
