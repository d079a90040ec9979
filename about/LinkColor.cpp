#include "about/LinkColor.h"

#include "about/LinkOptions.h"

COLORREF LinkTextColor(bool hover, bool focus, bool visited, DWORD options, COLORREF link, COLORREF focusColor,
                       COLORREF visitedColor, COLORREF hoverColor)
{
    if (hover && (options & HLO_HOVERCOLOR))
        return hoverColor;
    if ((options & HLO_NOFOCUSCOLOR) || !focus)
        return visited ? visitedColor : link;
    return focusColor;
}
