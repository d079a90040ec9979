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
