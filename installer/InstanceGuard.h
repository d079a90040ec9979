#pragma once
// The running-instance counter shared by every process of this executable.

// Lives alone in the shared data section "my_share"; 0 until the first
// instance passes its check, never decremented.
extern volatile long g_nInstanceCount;

class CInstanceGuard
{
  public:
    virtual ~CInstanceGuard() = default;

    // The check and the count in one atomic step: raises the counter from 0 to 1
    // and returns true, or returns false when another instance counted first.
    bool TryCountFirstInstance();
};
