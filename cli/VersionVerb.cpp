// korvaldc version and --version: the version the build took from VERSION, as
// the version resources carry it, and the commit it was built from.
#include <nlohmann/json.hpp>

#include "KorvaldVersion.h"
#include "cli/Output.h"
#include "cli/Verbs.h"

int RunVersion(bool json)
{
    if (!json) {
        PrintLine(std::string("korvaldc ") + KORVALD_VERSION_TEXT);
        return 0;
    }
    // Outside a git checkout the build knows no commit, and so no time.
    const std::string commit = KORVALD_COMMIT;
    const std::string built = KORVALD_BUILT;
    nlohmann::ordered_json document;
    document["version"] = KORVALD_VERSION_TEXT;
    document["commit"] = commit.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(commit);
    document["built"] = built.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(built);
    PrintLine(document.dump());
    return 0;
}
