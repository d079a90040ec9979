#include "cli/Usage.h"

#include "cli/Output.h"
#include "cli/VerbTable.h"

bool IsVerb(const std::string& verb)
{
    return FindVerb(verb) != nullptr;
}

std::string VerbUsage(const std::string& verb)
{
    const VerbEntry* row = FindVerb(verb);
    if (!row)
        return GeneralUsage();
    return std::string("Usage: ") + row->synopsis + "\n" + row->details + (row->moreDetails ? row->moreDetails() : "") +
           "\n";
}

std::string GeneralUsage()
{
    std::string text = "Usage:\n";
    const char* previous = nullptr;
    for (const VerbEntry& row : Verbs()) {
        // stop, pause and continue share one line.
        if (row.synopsis != previous)
            text += std::string("  ") + row.synopsis + "\n";
        previous = row.synopsis;
    }
    text += "Exit code: 0, or the Windows error code of the failure (87: wrong usage).\n";
    return text;
}

int UsageError(const std::string& verb, const std::string& message, base::TextEncoding encoding)
{
    PrintError("korvaldc: " + (encoding == base::TextEncoding::Utf8 ? message : AnsiToUtf8(message)));
    PrintTextToError(verb.empty() ? GeneralUsage() : VerbUsage(verb));
    return ERROR_INVALID_PARAMETER;
}
