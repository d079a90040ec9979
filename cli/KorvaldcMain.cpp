// korvaldc: Korvald's command line. "korvaldc host" is the ImagePath verb of a
// service run by Korvald's host.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host/HostService.h"

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "host") == 0) {
        const int result = RunHostService();
        if (result == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
            fputs("korvaldc host runs only as a service, started by the service manager.\n", stderr);
        return result;
    }
    fputs("usage: korvaldc host\n"
          "  host   run as a service the program set under the service's Parameters key\n",
          stderr);
    return ERROR_INVALID_PARAMETER;
}
