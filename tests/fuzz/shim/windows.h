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

// What the catalogue of a service's settings names, which the services file's
// parser reads through: the SCM's types and values, and the few calls its
// headers make inline (never reached by the parser).
#include <cstring>
#include <cwchar>

typedef void* HANDLE;
typedef void* HWND;
typedef void* SC_HANDLE;
typedef unsigned long long ULONG_PTR;
typedef ULONG_PTR SIZE_T;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef const char* LPCSTR;
typedef const wchar_t* LPCWSTR;
typedef unsigned int UINT;
#define TRUE 1
#define FALSE 0
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x8
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_LEVEL 124L
#define ERROR_NOT_SUPPORTED 50L
#define SERVICE_SID_TYPE_NONE 0x00000000
#define SERVICE_SID_TYPE_UNRESTRICTED 0x00000001
#define SERVICE_SID_TYPE_RESTRICTED 0x00000003

inline int GetWindowTextLengthW(HWND)
{
    return 0;
}
inline int GetWindowTextW(HWND, WCHAR*, int)
{
    return 0;
}
inline int MultiByteToWideChar(UINT, DWORD, LPCSTR, int, WCHAR*, int)
{
    return 0;
}
inline void SecureZeroMemory(void* data, SIZE_T size)
{
    memset(data, 0, size);
}

#define SERVICE_KERNEL_DRIVER 0x00000001
#define SERVICE_FILE_SYSTEM_DRIVER 0x00000002
#define SERVICE_ADAPTER 0x00000004
#define SERVICE_RECOGNIZER_DRIVER 0x00000008
#define SERVICE_WIN32_OWN_PROCESS 0x00000010
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020
#define SERVICE_INTERACTIVE_PROCESS 0x00000100
#define SERVICE_BOOT_START 0x00000000
#define SERVICE_SYSTEM_START 0x00000001
#define SERVICE_AUTO_START 0x00000002
#define SERVICE_DEMAND_START 0x00000003
#define SERVICE_DISABLED 0x00000004
#define SERVICE_ERROR_IGNORE 0x00000000
#define SERVICE_ERROR_NORMAL 0x00000001
#define SERVICE_ERROR_SEVERE 0x00000002
#define SERVICE_ERROR_CRITICAL 0x00000003
#define SERVICE_QUERY_CONFIG 0x0001
#define SERVICE_QUERY_STATUS 0x0004
#define GENERIC_WRITE 0x40000000L
#define SERVICE_ALL_ACCESS 0xF01FF
#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define SC_GROUP_IDENTIFIERA '+'

// The trigger records' types and values (winsvc.h), for the rule of a service's triggers.
typedef BYTE* PBYTE;
typedef struct _GUID {
    unsigned int Data1;
    unsigned short Data2;
    unsigned short Data3;
    unsigned char Data4[8];
} GUID;
#define SERVICE_TRIGGER_TYPE_DEVICE_INTERFACE_ARRIVAL 1
#define SERVICE_TRIGGER_TYPE_IP_ADDRESS_AVAILABILITY 2
#define SERVICE_TRIGGER_TYPE_DOMAIN_JOIN 3
#define SERVICE_TRIGGER_TYPE_FIREWALL_PORT_EVENT 4
#define SERVICE_TRIGGER_TYPE_GROUP_POLICY 5
#define SERVICE_TRIGGER_TYPE_NETWORK_ENDPOINT 6
#define SERVICE_TRIGGER_TYPE_CUSTOM_SYSTEM_STATE_CHANGE 7
#define SERVICE_TRIGGER_TYPE_CUSTOM 20
#define SERVICE_TRIGGER_TYPE_AGGREGATE 30
#define SERVICE_TRIGGER_DATA_TYPE_BINARY 1
#define SERVICE_TRIGGER_DATA_TYPE_STRING 2
#define SERVICE_TRIGGER_DATA_TYPE_LEVEL 3
#define SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ANY 4
#define SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ALL 5
