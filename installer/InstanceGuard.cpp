#include "installer/InstanceGuard.h"

#include <windows.h>

// One copy for every running instance: the loader maps the section shared.
volatile long g_nInstanceCount __attribute__((section("my_share"), shared)) = 0;

bool CInstanceGuard::TryCountFirstInstance()
{
    return ::InterlockedCompareExchange(&g_nInstanceCount, 1, 0) == 0;
}
