#pragma once
// What korvaldc's help and usage errors show, from its table of verbs.
#include <string>

#include "base/TextEncoding.h"

// True for a verb korvaldc knows (stop, pause and continue each count).
bool IsVerb(const std::string& verb);
// The verb's synopsis and what it does, for `help VERB` and its usage errors.
std::string VerbUsage(const std::string& verb);
// Every verb's synopsis, for `help` and a missing or unknown verb.
std::string GeneralUsage();
// Prints "korvaldc: MESSAGE" and the verb's usage (every verb's when `verb` is
// empty) on standard error; returns 87, wrong usage. The message is in the
// encoding of the verb's words, which it may quote.
int UsageError(const std::string& verb, const std::string& message,
               base::TextEncoding encoding = base::TextEncoding::Ansi);
