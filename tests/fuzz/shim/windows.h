// Just enough of <windows.h> to build the byte-level routines natively on
// Linux, where the sanitizers and the fuzzer run.
#pragma once
#include <strings.h>

typedef unsigned char BYTE;
typedef unsigned int DWORD;
typedef int BOOL;
typedef long LONG;

inline int lstrcmpiA(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

#define ERROR_SUCCESS 0L
#define ERROR_INVALID_DATA 13L
#define ERROR_INVALID_PARAMETER 87L

typedef enum _SC_ACTION_TYPE {
    SC_ACTION_NONE = 0,
    SC_ACTION_RESTART = 1,
    SC_ACTION_REBOOT = 2,
    SC_ACTION_RUN_COMMAND = 3
} SC_ACTION_TYPE;
