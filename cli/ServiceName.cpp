#include "cli/ServiceName.h"

bool IsValidServiceName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxServiceNameLength && name.find_first_of("/\\") == std::string::npos;
}
