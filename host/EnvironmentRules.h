#pragma once
// The program's and the hooks' environment blocks, built from the host's own
// and the entries the registry holds, set in order.
#include <string>
#include <vector>

namespace host
{

// The text with each %NAME% that `block` defines replaced by its value (names
// compared without regard to case), as ExpandEnvironmentStrings does; a name
// it lacks stays as written. `block` is an environment block as below.
std::string ExpandIn(const char* block, const std::string& text);

// An environment block (NAME=value entries, each NUL-ended, one more NUL at the
// end) from the current one and the extra entries, set in order: each
// entry's value is expanded (ExpandIn) against the block as the entries
// before it left it, then replaces an entry of the same name (names compared
// without regard to case) or is added. Extra entries without "=" or with an
// empty name are skipped. `current` is a block of the same form. The entries
// are UTF-8.
std::string BuildEnvironmentBlock(const char* current, const std::vector<std::string>& extra);

// The program's environment: the host's own (`current`), or the replacement
// entries when there are any, with the extra entries applied on top as above.
// The replacement's entries are set in order too, each expanded against the
// host's own environment with the entries before it set (so that
// %SystemRoot% still reads), and only they stay in its block.
std::string ProgramEnvironment(const char* current, const std::vector<std::string>& replacement,
                               const std::vector<std::string>& extra);

} // namespace host
