#pragma once
// The entries harden adds, as its undo record keeps them in the registry: one
// line each, read back by a parser that takes any text. Plain text only.
#include <string>

namespace audit
{

// What harden gives the account on an object.
enum class GrantRights { ReadExecute, Modify, Read };
enum class ObjectKind { File, Folder, Key };

// "read-execute", "modify", "read".
const char* GrantRightsWord(GrantRights rights);
// "file", "folder", "key".
const char* ObjectKindWord(ObjectKind kind);

struct Grant {
    std::string path; // a file or folder path, or a key as "MACHINE\..."
    ObjectKind kind = ObjectKind::File;
    GrantRights rights = GrantRights::ReadExecute;
    friend bool operator==(const Grant& a, const Grant& b);
};

// The undo record keeps one line per entry harden added: "<rights>\t<kind>\t<path>".
std::string GrantLine(const Grant& grant);
// False (nothing set) for a line that is not one.
bool ParseGrantLine(const std::string& line, Grant* grant);

} // namespace audit
