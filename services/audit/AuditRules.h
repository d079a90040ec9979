#pragma once
// The rules of the security audit, over plain values: where a driver's file
// lies, who besides administrators may write a file or a folder, and what each
// finding weighs and asks the administrator to do. How Windows reads a
// service's command line is services/scm/CommandLine.h.
#include <windows.h>

#include <string>
#include <vector>

#include "services/audit/AccessRules.h"

namespace audit
{

enum class Finding {
    UnquotedPath,
    WritableExecutable,
    WritableFolder,
    MissingExecutable,
    InteractiveSystem,
    NotReadable,
    WritableServiceKey,
    WeakServicePermissions,
    HostOutsideProgramFiles,
    RunsAsLocalSystem, // an own-process service korvaldc harden can move to its own account
};

enum class Severity { High, Medium, Low };

// "unquoted-path", "writable-executable", ... ("not-readable" for a row the
// audit could not read).
const char* FindingCode(Finding finding);
// "high", "medium", "low".
const char* SeverityName(Severity severity);

// A driver's ImagePath as a file path: "\SystemRoot\x" and a relative
// "System32\x" under systemRoot, "\??\C:\x" as "C:\x".
std::string DriverFilePath(const std::string& imagePath, const std::string& systemRoot);
// The file the loader reads for a driver: its ImagePath as above, or with none
// "<systemRoot>\System32\drivers\<name>.sys" (systemRoot is the Windows
// folder, never the current one).
std::string DriverFileOf(const std::string& imagePath, const std::string& name, const std::string& systemRoot);

// The folder that holds path ("C:\A" for "C:\A\b.exe", "C:\" for "C:\b.exe");
// empty when the path names no folder.
std::string FolderOf(const std::string& path);

// Drivers run in the kernel; a Win32 service runs as Local System when its
// account is empty or names Local System.
bool RunsAsSystem(DWORD serviceType, const std::string& account);

// What the non-administrators of a machine may do to an object under its descriptor.
struct Access {
    bool readable = false;        // the descriptor could be taken apart
    ACCESS_MASK granted = 0;      // after generic mapping, denies and order
    std::vector<std::string> who; // names (or SIDs) of those whose entries grant a write right
};

// The rights that let a user replace or change a file: write, append, delete,
// change its DACL or its owner.
const ACCESS_MASK kFileWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER;
// The same for a folder: create files or folders in it, delete what it holds or
// the folder itself, change its DACL or its owner.
const ACCESS_MASK kFolderWriteRights =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
// A service's key: set a value (its ImagePath), add a subkey, or give oneself that right.
const ACCESS_MASK kKeyWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | WRITE_DAC | WRITE_OWNER;
// A service: point it at another program, or give oneself that right (the
// generic write and all rights hold change config once mapped). Starting,
// stopping or asking a service is no takeover: stock Windows lets
// Authenticated Users start several services.
const ACCESS_MASK kServiceWriteRights = SERVICE_CHANGE_CONFIG | WRITE_DAC | WRITE_OWNER;

// The access check of a self-relative descriptor (CheckWriteAccess) for
// everyone isAdministrator does not name; the owner may always change the
// DACL. writeRights selects which granted rights put a name in `who`: the
// well-known groups by their names, any other by its SID.
Access CheckNonAdminAccess(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK writeRights,
                           const IsAdministrator& isAdministrator = IsWellKnownAdministrator,
                           const GenericMapping& mapping = kFileGenericMapping);
// True when the access grants any of the rights.
inline bool Grants(const Access& access, ACCESS_MASK rights)
{
    return (access.granted & rights) != 0;
}

// The severity of a finding: unquotedWritable tells whether a folder where a
// tried-first file would go is writable; runsAsSystem and runsAsAdministrator
// (an account in Administrators) whose account runs it.
Severity SeverityOf(Finding finding, bool runsAsSystem, bool unquotedWritable, bool runsAsAdministrator = false);

// One line of the audit.
struct Row {
    std::string service;
    Finding finding = Finding::NotReadable;
    Severity severity = Severity::Low;
    std::string path;    // the command line, file or folder the finding is about
    std::string account; // the service's account as configured
    std::string who;     // the groups that may write ("Everyone and Users")
    std::string reason;  // for a row that could not be read: the system's text
};

// Names joined for a sentence: "Users", "Everyone and Users", "A, B and C".
std::string JoinNames(const std::vector<std::string>& names);

// What the list shows in its Finding column.
std::string FindingText(const Row& row);
// What the administrator should do about the row.
std::string AdviceText(const Row& row);
// Only an unquoted command line and a host outside the Program Files folder
// are mended by the program itself.
bool IsFixable(const Row& row);
// What the window asks before a row's Fix ("Quote the path of NAME?"), and
// what it says when the Fix did not happen, before the reason ("The path of
// NAME could not be quoted").
std::string FixQuestionText(const Row& row);
std::string FixFailedText(const Row& row);

// The line a hosted install, adopt or apply writes for a writable-executable or
// writable-folder row of the service it made: the finding, who and the path.
std::string WritablePathWarning(const Row& row);

// High first, then by service (case does not matter), then by finding and path.
void SortRows(std::vector<Row>& rows);

// The batch file and arguments a hosted service's command interpreter runs:
// with an Application of cmd.exe (or %ComSpec%), the Parameters after its
// switches ("/c "C:\x\run.bat" a" gives "\"C:\x\run.bat\" a"); empty for any
// other Application.
std::string InterpreterCommand(const std::string& application, const std::string& parameters);

} // namespace audit
