#pragma once
// Runs korvaldc.exe as a script would (its own process, standard input,
// output and error redirected). What the SCM and the registry hold comes from
// the tests' support library (support/).
#include <windows.h>

#include <string>
#include <vector>

#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"

namespace cli
{

struct Run {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
    // Output and error as lines, line ends removed.
    std::vector<std::string> OutLines() const;
    std::vector<std::string> ErrLines() const;
};

enum class Input { Closed, Text, None };

// korvaldc with the arguments, each quoted as the C runtime splits them back.
// Standard input: `Text` feeds `input` then the end of the file; `Closed` an
// empty one; `None` no handle at all.
Run Korvaldc(const std::vector<std::string>& arguments, Input inputKind = Input::Closed,
             const std::string& input = std::string());
// The same with a copy of korvaldc.exe elsewhere.
Run KorvaldcAt(const std::string& program, const std::vector<std::string>& arguments, Input inputKind = Input::Closed,
               const std::string& input = std::string());
// The same with a command-line tail given in UTF-16, for text no code page has.
Run KorvaldcWide(const std::wstring& argumentsTail);
// korvaldc with the arguments given in UTF-8, each quoted and the line passed
// in UTF-16, for text no code page has.
Run KorvaldcUtf8(const std::vector<std::string>& arguments);

// One argument as it must appear on a command line.
std::string QuoteArgument(const std::string& argument);

// korvaldc.exe where it was built (Windows path).
std::string KorvaldcPath();

} // namespace cli
