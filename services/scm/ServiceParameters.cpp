#include "services/scm/ServiceParameters.h"

#include <iterator>

namespace scm
{
namespace
{
const DWORD kServiceTypes[] = {SERVICE_WIN32_OWN_PROCESS, SERVICE_WIN32_SHARE_PROCESS, SERVICE_KERNEL_DRIVER,
                               SERVICE_FILE_SYSTEM_DRIVER};
const DWORD kStartTypes[] = {SERVICE_BOOT_START, SERVICE_SYSTEM_START, SERVICE_DISABLED, SERVICE_DEMAND_START,
                             SERVICE_AUTO_START};
const DWORD kErrorControls[] = {SERVICE_ERROR_IGNORE, SERVICE_ERROR_NORMAL};

template <size_t N> void Lookup(const DWORD (&table)[N], int index, DWORD& value)
{
    if (index >= 0 && static_cast<size_t>(index) < N)
        value = table[index];
}
} // namespace

void MapServiceType(int index, BOOL interactive, DWORD& value)
{
    Lookup(kServiceTypes, index, value);
    if (interactive)
        value |= SERVICE_INTERACTIVE_PROCESS;
}

void MapStartType(int index, DWORD& value)
{
    Lookup(kStartTypes, index, value);
}

void MapErrorControl(int index, DWORD& value)
{
    Lookup(kErrorControls, index, value);
}

} // namespace scm
