#pragma once
// The wait cursor, shown from construction to destruction.
#include <windows.h>

class CWaitCursor
{
  public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

#ifdef KORVALD_TEST_SEAMS
    // How many wait cursors are alive; tests check it falls back to zero.
    static int ActiveCount();
#endif

  private:
    HCURSOR m_hPrevious;
};
