#pragma once
// Pure rules of a service's configuration as a window or a command line shows
// and edits it: the lists' indexes, the account names, the recovery numbers,
// the failure program's command line and who depends on whom. No SCM, no window.
#include <windows.h>

#include <string>
#include <vector>

namespace scm
{
// ---- Start type: "Boot", "System", "Automatic", "Automatic (delayed start)", "Manual", "Disabled" ----

// The start-type list's index for the SCM's start type and the delayed flag
// (which counts only with the automatic start); -1 for a value it lacks.
int StartTypeIndex(DWORD startType, bool delayed);
// The SCM's start type and delayed flag for an index; false for an index the list lacks.
bool StartTypeFromIndex(int index, DWORD* startType, bool* delayed);
const int kDelayedStartIndex = 3;

// ---- Service type: the main window's four types, same order ----

// The index for the type without its interactive bit; -1 for any other type.
int ServiceTypeIndex(DWORD serviceType);

// ---- Error control: "Ignore", "Normal", "Severe", "Critical" ----

// The index is the SCM's value; -1 for a value past the list.
int ErrorControlIndex(DWORD errorControl);

// ---- Account ----

enum class AccountKind { LocalSystem, LocalService, NetworkService, Named };

extern const char kLocalSystemAccount[];    // "LocalSystem"
extern const char kLocalServiceAccount[];   // "NT AUTHORITY\LocalService"
extern const char kNetworkServiceAccount[]; // "NT AUTHORITY\NetworkService"

// Which kind the account the SCM holds (or one typed) is. An empty name is the
// SCM's own default for a Win32 service: Local System. A built-in account is
// known by any of its spellings, without regard to case: with or without
// "NT AUTHORITY\" (or ".\"), with or without the blank ("LocalService",
// "Local Service", "NT AUTHORITY\LOCAL SERVICE"...; Local System also as
// "SYSTEM").
AccountKind AccountKindOf(const std::string& account);
// The name the SCM takes: a built-in account's own ("LocalSystem",
// "NT AUTHORITY\LocalService", "NT AUTHORITY\NetworkService"), a virtual
// account as "NT SERVICE\<name>", a managed service account (its name ends
// in "$") as typed, a domain ("\") or UPN ("@") name as typed, and any other
// typed name with ".\" put before it: a local account.
std::string AccountNameForScm(AccountKind kind, const std::string& typed);
// False for the accounts the system logs on itself: the built-in ones, a
// virtual account ("NT SERVICE\...") and a managed service account ("...$").
// They take no password and hold the right to log on as a service already;
// any other account takes its password and is granted that right.
bool AccountTakesPassword(const std::string& account);
// The name to look the account up by: a local account (".\name") by its bare name.
std::string AccountNameForLookup(const std::string& account);

// ---- Recovery ----

// The largest numbers whose seconds and milliseconds fit the SCM's 32-bit fields.
const DWORD kMaxResetDays = 49710;
const DWORD kMaxRestartMinutes = 71582;

// A whole number from 0 to `max`, digits only (blanks around it allowed).
bool ParseBoundedNumber(const std::string& text, DWORD max, DWORD* value);

// The failure program's command line from the program and its parameters: the
// program quoted when it holds a blank, the parameters after one blank.
std::string JoinFailureCommand(const std::string& program, const std::string& parameters);
// And back: a quoted program up to its closing quote, else up to the first blank.
void SplitFailureCommand(const std::string& command, std::string* program, std::string* parameters);

// ---- Dependencies ----

// A double-NUL list's entries; empty entries end it.
std::vector<std::string> SplitMultiString(const char* list, size_t length);
// The entries as a double-NUL list, every NUL included ("\0\0" for none).
std::string JoinMultiString(const std::vector<std::string>& entries);

// Whether a service with these DependOnService and DependOnGroup entries
// depends on the service `name` of group `group` (empty: none). A "+group"
// entry among the services counts as a group. Names compare without regard to case.
bool DependsOn(const std::vector<std::string>& dependOnService, const std::vector<std::string>& dependOnGroup,
               const std::string& name, const std::string& group);

} // namespace scm
