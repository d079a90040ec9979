#pragma once
// The referee for rights: every handle a command opens must use, through its
// calls, every right it asked for. The record comes from the platform layer's
// test variant (platform/Faults.h), in-process or from the checked korvaldc's
// file; a right asked that no call used fails, except the few that one table
// lists with the reason (masks a window has always asked, and rights
// asked only for a failure path).
#include <windows.h>

#include <string>
#include <vector>

namespace support
{

struct HandleRightsLine {
    std::string kind; // "scm", "service" or "key"
    std::string name;
    DWORD asked = 0;
    DWORD used = 0;
};

// The lines of a record ("kind<TAB>asked<TAB>used<TAB>name", masks in hexadecimal).
std::vector<HandleRightsLine> ParseHandleRights(const std::string& text);

struct AllowedUnusedRight {
    const char* command; // the command that may ask it, as the tests name it
    const char* kind;
    DWORD rights;
    const char* reason;
};
// Every right a command may ask without a call using it, and why.
const std::vector<AllowedUnusedRight>& AllowedUnusedRights();

// One text per handle of `command` that asked for a right no call of it used
// and the table does not allow; empty when every right asked was used.
std::vector<std::string> OverAskedRights(const std::string& command, const std::vector<HandleRightsLine>& handles);
// The same for a command that opens other windows on its way (the main
// window's install opens the dependencies window): the rows of each apply.
std::vector<std::string> OverAskedRights(const std::vector<std::string>& commands,
                                         const std::vector<HandleRightsLine>& handles);

// The rights of a mask by name, for messages ("DELETE|SERVICE_QUERY_STATUS").
std::string RightNames(const std::string& kind, DWORD mask);

} // namespace support
