#include "about/LinkGeometry.h"

LinkPlacement FitLinkToText(const RECT& window, const RECT& client, SIZE text, DWORD style)
{
    RECT w = window;
    const int frameX = (w.right - w.left) - (client.right - client.left);
    const int frameY = (w.bottom - w.top) - (client.bottom - client.top);

    if (style & SS_CENTERIMAGE) {
        const int d = (w.bottom - w.top - text.cy) / 2;
        w.top += d;
        w.bottom -= d;
    } else {
        w.bottom = w.top + text.cy;
    }

    // SS_CENTER is tested before SS_RIGHT: the two bits are also part of other styles.
    if (style & SS_CENTER) {
        const int d = (w.right - w.left - text.cx) / 2;
        w.left += d;
        w.right -= d;
    } else if (style & SS_RIGHT) {
        w.left = w.right - text.cx;
    } else {
        w.right = w.left + text.cx;
    }

    return {w.left, w.top, (w.right - w.left) + frameX, (w.bottom - w.top) + frameY};
}
