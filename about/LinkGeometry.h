#pragma once
// Where a hyperlink goes when it is fitted to its text.
#include <windows.h>

struct LinkPlacement {
    int left;
    int top;
    int width;
    int height;
};

// window: the control's window rectangle in its parent's client coordinates;
// client: its client rectangle; text: the extent of its text in the link font;
// style: its window style (SS_CENTERIMAGE, SS_CENTER and SS_RIGHT matter).
// The frame around the client area is kept; the client area becomes the text's
// size, anchored by the alignment. Halving truncates toward zero.
LinkPlacement FitLinkToText(const RECT& window, const RECT& client, SIZE text, DWORD style);
