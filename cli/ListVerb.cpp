// korvaldc list: the main window's name box, as lines or a JSON array.
#include <nlohmann/json.hpp>

#include "cli/Output.h"
#include "cli/Verbs.h"
#include "services/commands/InstallMessages.h"
#include "services/scm/ServiceList.h"

int RunList(bool json)
{
    const scm::ServiceListing listing = scm::ListInstalledServices([](scm::ServiceListEvent event, DWORD) {
        switch (event) {
        case scm::ServiceListEvent::KeyNotOpened: PrintError("Error while opening."); break;
        // The window says so and goes on with the empty key; so do we.
        case scm::ServiceListEvent::KeyCreated: PrintError("Error."); break;
        case scm::ServiceListEvent::ScmNotOpened: PrintError(commands::kScmOpenErrorText); break;
        }
    });
    if (!listing.complete)
        return static_cast<int>(listing.error);
    if (json) {
        nlohmann::json names = nlohmann::json::array();
        for (const std::string& name : listing.names)
            names.push_back(AnsiToUtf8(name));
        PrintLine(names.dump());
    } else {
        for (const std::string& name : listing.names)
            PrintLine(AnsiToUtf8(name));
    }
    return 0;
}
