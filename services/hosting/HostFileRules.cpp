#include "services/hosting/HostFileRules.h"

#include "services/scm/CommandLine.h"

namespace hosted
{
namespace
{
const char kHostFolderName[] = "Korvald";
const char kHostFileName[] = "korvaldc.exe";

bool SamePath(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}
} // namespace

HostCopyAction ChooseHostCopy(const HostCopyFacts& facts)
{
    if (facts.sourceIsTarget)
        return HostCopyAction::UseSource;
    if (!facts.targetExists)
        return HostCopyAction::Copy;
    if (facts.targetSame)
        return HostCopyAction::UseExisting;
    return facts.targetInUse ? HostCopyAction::Refuse : HostCopyAction::Replace;
}

std::string SafeHostFolder(const std::string& programFiles)
{
    const bool endsWithSlash = !programFiles.empty() && programFiles.back() == '\\';
    return programFiles + (endsWithSlash ? "" : "\\") + kHostFolderName;
}

std::string SafeHostPath(const std::string& programFiles)
{
    return SafeHostFolder(programFiles) + "\\" + kHostFileName;
}

bool IsInSafeHostFolder(const std::string& file, const std::string& programFiles)
{
    const size_t slash = file.find_last_of("\\/");
    return slash != std::string::npos && !programFiles.empty() &&
           SamePath(file.substr(0, slash), SafeHostFolder(programFiles));
}

bool CommandLineRunsFile(const std::string& commandLine, const std::string& file, bool (*fileExists)(const char* path))
{
    const scm::CommandLine line = scm::ParseCommandLine(commandLine, scm::kScmCommandLine, fileExists);
    return !line.file.empty() && SamePath(line.file, file);
}

std::string HostCopyText(HostCopyAction action, const std::string& source, const std::string& host)
{
    const std::string why = "Users other than administrators may change " + source + ", so ";
    switch (action) {
    case HostCopyAction::Copy: return why + "it was copied to " + host + ", which the service runs.";
    case HostCopyAction::UseExisting: return why + "the service runs the same program in " + host + ".";
    case HostCopyAction::Replace: return why + "it replaced the other version in " + host + ", which the service runs.";
    case HostCopyAction::UseSource:
    case HostCopyAction::Refuse: break;
    }
    return std::string();
}

bool IsHostMessageFile(const std::string& messageFile)
{
    const size_t slash = messageFile.find_last_of("\\/");
    const std::string fileName = slash == std::string::npos ? messageFile : messageFile.substr(slash + 1);
    return SamePath(fileName, kHostFileName);
}

} // namespace hosted
