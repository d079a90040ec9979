#include "services/settings/SettingWords.h"

#include "services/scm/ServiceParameters.h"

namespace settings
{
namespace
{
// Each word with the index of the main window's entry it stands for.
struct IndexWord {
    const char* word;
    int index;
};

// The type box's order: own, shared, driver, file system driver.
const IndexWord kTypeWords[] = {{"own", 0}, {"shared", 1}, {"driver", 2}, {"filesystem", 3}};
// The start radio group's order: boot, system, disabled, manual, automatic.
const IndexWord kStartWords[] = {{"boot", 0}, {"system", 1}, {"disabled", 2}, {"demand", 3}, {"auto", 4}};
const char kDelayedWord[] = "delayed";

struct ValueWord {
    DWORD value;
    const char* word;
};

// The window offers the first two; the SCM takes all four.
const ValueWord kErrorWords[] = {{SERVICE_ERROR_IGNORE, "ignore"},
                                 {SERVICE_ERROR_NORMAL, "normal"},
                                 {SERVICE_ERROR_SEVERE, "severe"},
                                 {SERVICE_ERROR_CRITICAL, "critical"}};

const ValueWord kSidTypeWords[] = {{SERVICE_SID_TYPE_NONE, "none"},
                                   {SERVICE_SID_TYPE_UNRESTRICTED, "unrestricted"},
                                   {SERVICE_SID_TYPE_RESTRICTED, "restricted"}};

// Every privilege a service may ask for, as winnt.h names them.
const char* const kPrivilegeNames[] = {"SeAssignPrimaryTokenPrivilege",
                                       "SeAuditPrivilege",
                                       "SeBackupPrivilege",
                                       "SeChangeNotifyPrivilege",
                                       "SeCreateGlobalPrivilege",
                                       "SeCreatePagefilePrivilege",
                                       "SeCreatePermanentPrivilege",
                                       "SeCreateSymbolicLinkPrivilege",
                                       "SeCreateTokenPrivilege",
                                       "SeDebugPrivilege",
                                       "SeDelegateSessionUserImpersonatePrivilege",
                                       "SeEnableDelegationPrivilege",
                                       "SeImpersonatePrivilege",
                                       "SeIncreaseBasePriorityPrivilege",
                                       "SeIncreaseQuotaPrivilege",
                                       "SeIncreaseWorkingSetPrivilege",
                                       "SeLoadDriverPrivilege",
                                       "SeLockMemoryPrivilege",
                                       "SeMachineAccountPrivilege",
                                       "SeManageVolumePrivilege",
                                       "SeProfileSingleProcessPrivilege",
                                       "SeRelabelPrivilege",
                                       "SeRemoteShutdownPrivilege",
                                       "SeRestorePrivilege",
                                       "SeSecurityPrivilege",
                                       "SeShutdownPrivilege",
                                       "SeSyncAgentPrivilege",
                                       "SeSystemEnvironmentPrivilege",
                                       "SeSystemProfilePrivilege",
                                       "SeSystemtimePrivilege",
                                       "SeTakeOwnershipPrivilege",
                                       "SeTcbPrivilege",
                                       "SeTimeZonePrivilege",
                                       "SeTrustedCredManAccessPrivilege",
                                       "SeUndockPrivilege",
                                       "SeUnsolicitedInputPrivilege"};

template <size_t N> std::string WordOf(const ValueWord (&table)[N], DWORD value)
{
    for (const ValueWord& row : table)
        if (row.value == value)
            return row.word;
    return std::string();
}
} // namespace

bool ServiceTypeFromWord(const std::string& word, bool interactive, DWORD& type)
{
    for (const IndexWord& row : kTypeWords) {
        if (word == row.word) {
            scm::MapServiceType(row.index, interactive ? TRUE : FALSE, type);
            return true;
        }
    }
    return false;
}

std::string ServiceTypeWord(DWORD type)
{
    for (const IndexWord& row : kTypeWords) {
        DWORD value = 0;
        scm::MapServiceType(row.index, FALSE, value);
        if (value == (type & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS)))
            return row.word;
    }
    return std::string();
}

bool StartFromWord(const std::string& word, StartChoice& choice)
{
    if (word == kDelayedWord) {
        choice.startType = SERVICE_AUTO_START;
        choice.delayed = true;
        return true;
    }
    for (const IndexWord& row : kStartWords) {
        if (word == row.word) {
            scm::MapStartType(row.index, choice.startType);
            choice.delayed = false;
            return true;
        }
    }
    return false;
}

std::string StartWord(DWORD startType, bool delayed)
{
    if (startType == SERVICE_AUTO_START && delayed)
        return kDelayedWord;
    for (const IndexWord& row : kStartWords) {
        DWORD value = MAXDWORD;
        scm::MapStartType(row.index, value);
        if (value == startType)
            return row.word;
    }
    return std::string();
}

bool ErrorControlFromWord(const std::string& word, DWORD& errorControl)
{
    for (const ValueWord& row : kErrorWords) {
        if (word == row.word) {
            errorControl = row.value;
            return true;
        }
    }
    return false;
}

std::string ErrorControlWord(DWORD errorControl)
{
    return WordOf(kErrorWords, errorControl);
}

bool SidTypeFromWord(const std::string& word, DWORD& sidType)
{
    for (const ValueWord& row : kSidTypeWords) {
        if (word == row.word) {
            sidType = row.value;
            return true;
        }
    }
    return false;
}

std::string SidTypeWord(DWORD sidType)
{
    return WordOf(kSidTypeWords, sidType);
}

const std::vector<std::string>& SidTypeWords()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all;
        for (const ValueWord& row : kSidTypeWords)
            all.push_back(row.word);
        return all;
    }();
    return words;
}

bool PrivilegesFromWords(const std::vector<std::string>& words, std::vector<std::string>& names, std::string& problem)
{
    names.clear();
    if (words.size() == 1 && words[0] == "none")
        return true;
    for (const std::string& word : words) {
        const char* known = nullptr;
        for (const char* name : kPrivilegeNames)
            if (lstrcmpiA(word.c_str(), name) == 0)
                known = name;
        if (!known) {
            problem = "\"" + word + "\" is no privilege Windows knows (such as SeBackupPrivilege).";
            return false;
        }
        names.push_back(known);
    }
    return true;
}

const std::vector<std::string>& ServiceTypeWords()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all;
        for (const IndexWord& row : kTypeWords)
            all.push_back(row.word);
        return all;
    }();
    return words;
}

const std::vector<std::string>& StartWords()
{
    // In the order of the SCM's values, the delayed start beside the automatic one.
    static const std::vector<std::string> words = {"boot", "system", "auto", "delayed", "demand", "disabled"};
    return words;
}

const std::vector<std::string>& ErrorControlWords()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all;
        for (const ValueWord& row : kErrorWords)
            all.push_back(row.word);
        return all;
    }();
    return words;
}

} // namespace settings
