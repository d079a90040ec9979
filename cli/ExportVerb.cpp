// korvaldc export: the services file of services as the machine holds them.
#include "cli/Output.h"
#include "cli/Verbs.h"
#include "services/manifest/ManifestCommands.h"

int RunExport(const ExportRequest& request)
{
    if (request.all == !request.names.empty())
        return Fail(ERROR_INVALID_PARAMETER, "Name the services to export, or give --all.");
    // The names come as UTF-8 (the verb table says so), as the file and its routines hold them.
    std::vector<std::string> names = request.names;
    manifest::Error error;
    if (request.all && !manifest::AllServiceNames(&names, &error))
        return Fail(error.code, error.message);
    std::vector<manifest::Entry> entries;
    if (!manifest::ExportServices(names, &entries, &error))
        return Fail(error.code, error.message);
    PrintLine(manifest::Write(entries));
    return 0;
}
