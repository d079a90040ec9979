#include "framework/WaitCursor.h"

namespace
{
int g_active = 0;
}

CWaitCursor::CWaitCursor() : m_hPrevious(::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))))
{
    ++g_active;
}

CWaitCursor::~CWaitCursor()
{
    --g_active;
    ::SetCursor(m_hPrevious ? m_hPrevious : ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
}

int CWaitCursor::ActiveCount()
{
    return g_active;
}
