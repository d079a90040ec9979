#pragma once
// The words a service's settings take in korvaldc and the services file, for
// the SCM's values. Pure: no SCM call.
#include <windows.h>

#include <string>
#include <vector>

namespace settings
{

// --type own|shared|driver|filesystem, as the main window's type box maps its
// entries; `interactive` sets the interactive bit on every type, as there.
bool ServiceTypeFromWord(const std::string& word, bool interactive, DWORD& type);
// The word for a service type without its interactive bit; "" for a type no
// word names (several bits, an adapter...).
std::string ServiceTypeWord(DWORD type);

struct StartChoice {
    DWORD startType = SERVICE_DEMAND_START;
    bool delayed = false; // automatic, with the delayed-start flag
};
// --start boot|system|auto|delayed|demand|disabled.
bool StartFromWord(const std::string& word, StartChoice& choice);
// The word for a start type; `delayed` counts only with an automatic start.
std::string StartWord(DWORD startType, bool delayed);

// --error ignore|normal|severe|critical.
bool ErrorControlFromWord(const std::string& word, DWORD& errorControl);
std::string ErrorControlWord(DWORD errorControl);

// The words each option takes, for the usage text and validation.
const std::vector<std::string>& ServiceTypeWords();
const std::vector<std::string>& StartWords();
const std::vector<std::string>& ErrorControlWords();

// sid-type none|unrestricted|restricted: the service's SID type.
bool SidTypeFromWord(const std::string& word, DWORD& sidType);
std::string SidTypeWord(DWORD sidType);
const std::vector<std::string>& SidTypeWords();

// Privilege names as Windows knows them (SeBackupPrivilege...), each taken in
// any case and given in Windows' own spelling; "none" alone is no privilege at
// all. False, with the problem naming the word, for anything else.
bool PrivilegesFromWords(const std::vector<std::string>& words, std::vector<std::string>& names, std::string& problem);

} // namespace settings
