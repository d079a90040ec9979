#include "installer/InstanceGuard.h"

#include <windows.h>

// One copy for every running instance: the loader maps the section shared.
volatile long g_nInstanceCount __attribute__((section("my_share"), shared)) = 0;

int CInstanceGuard::GetInstanceCount() const
{
    return static_cast<int>(g_nInstanceCount);
}

void CInstanceGuard::IncrementInstanceCount()
{
    ::InterlockedIncrement(&g_nInstanceCount);
}

bool CInstanceGuard::TryCountFirstInstance()
{
    return ::InterlockedCompareExchange(&g_nInstanceCount, 1, 0) == 0;
}
