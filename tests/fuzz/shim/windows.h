// Just enough of <windows.h> to build the byte-level routines natively on
// Linux, where the sanitizers and the fuzzer run.
#pragma once
#include <strings.h>

typedef unsigned char BYTE;
typedef unsigned int DWORD;
#define MAXDWORD 0xffffffff
typedef int BOOL;
typedef long LONG;

inline int lstrcmpiA(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

typedef unsigned long long ULONGLONG;

#define IDLE_PRIORITY_CLASS 0x00000040
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000
#define NORMAL_PRIORITY_CLASS 0x00000020
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100
typedef unsigned short WORD;
typedef unsigned long long ULONGLONG;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME;
#define ERROR_SUCCESS 0L
#define ERROR_INVALID_DATA 13L
#define ERROR_INVALID_PARAMETER 87L
// The registry types the services file names.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

typedef enum _SC_ACTION_TYPE {
    SC_ACTION_NONE = 0,
    SC_ACTION_RESTART = 1,
    SC_ACTION_REBOOT = 2,
    SC_ACTION_RUN_COMMAND = 3
} SC_ACTION_TYPE;
