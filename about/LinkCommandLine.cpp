#include "about/LinkCommandLine.h"

bool BuildLinkCommandLine(const std::string& openCommand, const std::string& target, std::string& commandLine)
{
    std::string kept = openCommand;
    const size_t quoted = kept.find("\"%1\"");
    if (quoted != std::string::npos) {
        kept.erase(quoted);
    } else {
        const size_t bare = kept.find("%1");
        if (bare != std::string::npos)
            kept.erase(bare);
    }
    kept += ' ';
    kept += target;
    if (kept.size() > kMaxLinkCommandLine)
        return false;
    commandLine = kept;
    return true;
}
