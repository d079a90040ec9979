#pragma once
// What a service name may be, checked before the SCM sees it.
#include <string>

// The SCM's own rule: 1 to 256 characters, no "/" and no "\". Windows answers
// a name outside it with ERROR_INVALID_NAME (123); Wine answers some of them
// with other codes (1060 for a long name it cannot open, 31 for one it cannot
// create), so korvaldc gives every system's script the same answer.
bool IsValidServiceName(const std::string& name);

const size_t kMaxServiceNameLength = 256;
