#include "framework/WaitCursor.h"

#ifdef KORVALD_TEST_SEAMS
namespace
{
int g_active = 0;
}

int CWaitCursor::ActiveCount()
{
    return g_active;
}
#endif

CWaitCursor::CWaitCursor() : m_hPrevious(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)))
{
#ifdef KORVALD_TEST_SEAMS
    ++g_active;
#endif
}

CWaitCursor::~CWaitCursor()
{
#ifdef KORVALD_TEST_SEAMS
    --g_active;
#endif
    ::SetCursor(m_hPrevious ? m_hPrevious : ::LoadCursorA(nullptr, IDC_ARROW));
}
