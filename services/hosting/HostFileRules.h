#pragma once
// The rules about the host's file, over plain text: which korvaldc.exe a
// hosted service is to run, whether a command line runs a given file, and
// which event log message file is the host's. The system work is HostCopy.h.
#include <windows.h>

#include <string>

namespace hosted
{
enum class HostCopyAction {
    UseSource,   // this program's korvaldc.exe is the one in the safe folder: the service runs it
    Copy,        // the safe folder has no korvaldc.exe yet: copy it there
    UseExisting, // the safe folder holds the same program: run that one
    Replace,     // it holds another one that no running service uses: replace it
    Refuse,      // it holds another one that running services use: install nothing
};

struct HostCopyFacts {
    bool sourceIsTarget = false; // the source is the copy in the safe folder itself
    bool targetExists = false;
    bool targetSame = false;  // byte for byte the source
    bool targetInUse = false; // a service that is not stopped runs it
};

// A hosted service always runs the korvaldc.exe in the safe folder, wherever
// this program lies: put there, kept, replaced or (in use) refused.
HostCopyAction ChooseHostCopy(const HostCopyFacts& facts);

// "<programFiles>\Korvald", the safe folder.
std::string SafeHostFolder(const std::string& programFiles);

// "<programFiles>\Korvald\korvaldc.exe".
std::string SafeHostPath(const std::string& programFiles);

// True when a service's command line (environment strings expanded) runs
// `file`, read as the service manager reads it; case does not matter.
bool CommandLineRunsFile(const std::string& commandLine, const std::string& file, bool (*fileExists)(const char* path));

// The line an install adds to its outcome when others than administrators may
// change the source (empty when it is the safe copy itself).
std::string HostCopyText(HostCopyAction action, const std::string& source, const std::string& host);

// True when `file` lies in the safe folder (case does not matter).
bool IsInSafeHostFolder(const std::string& file, const std::string& programFiles);

// True when a source's EventMessageFile is a korvaldc.exe, the host's (any
// folder, any case): only such a source is Korvald's to remove.
bool IsHostMessageFile(const std::string& messageFile);

} // namespace hosted
