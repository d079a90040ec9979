#include "integration/Controls.h"

namespace harness
{

void Click(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

std::string Text(HWND window)
{
    char text[512] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string Text(HWND dialog, int id)
{
    return Text(::GetDlgItem(dialog, id));
}

} // namespace harness
