#pragma once
// korvaldc's verbs, one row each: the word, its usage, its options and what
// runs it. The usage texts, the parser and the dispatch all read this table.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/TextEncoding.h"

namespace CLI
{
class App;
}

// Runs a verb once its options are parsed; returns the exit code.
using VerbRun = std::function<int()>;

struct VerbEntry {
    const char* word;
    // Rows that share a usage (stop, pause, continue) point to the same texts:
    // the general usage shows each synopsis once.
    const char* synopsis;
    const char* details;
    // Takes the whole command line before the parser, or null: true, with the
    // exit code, when it ran the verb on words the parser cannot take.
    bool (*takeWords)(const std::vector<std::string>& arguments, int& exitCode);
    // Adds the verb's subcommand and options to the parser, or null; returns
    // what runs the verb with them. Every verb's subcommand is there whichever
    // verb was typed, except that install and host share one (named by the verb
    // typed) and a control verb's is there only when typed: those return an
    // empty run when absent.
    VerbRun (*addOptions)(CLI::App& app, const std::string& typed);
    // What follows the details, made from a table of settings, or null.
    std::string (*moreDetails)() = nullptr;
    // How the verb's words reach it. Ansi: in the code page, a word with a
    // character the code page lacks refused before the verb runs. Utf8: every
    // word whole, for a verb whose routines take UTF-8 (the services file's).
    base::TextEncoding words = base::TextEncoding::Ansi;
};

// Every row, in the order of the general usage.
const std::vector<VerbEntry>& Verbs();
// The row of a word; null for a word that is no verb.
const VerbEntry* FindVerb(const std::string& word);
