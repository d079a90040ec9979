#pragma once
// The command line that opens a link through the .htm open command: the
// registered command up to its placeholder, one blank, then the target.
#include <string>

// The longest command line the fallback runs; a longer one is not run at all.
const size_t kMaxLinkCommandLine = 519;

// Builds the command line from the registered open command and the target.
// The quoted placeholder "%1" (quotes included) is searched over the whole
// command first, and only when it is missing the bare %1; the command is cut
// where the placeholder begins. Returns false, leaving commandLine alone, when
// the result would be longer than kMaxLinkCommandLine characters.
bool BuildLinkCommandLine(const std::string& openCommand, const std::string& target, std::string& commandLine);
