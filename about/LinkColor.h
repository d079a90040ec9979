#pragma once
// The text colour of a hyperlink for its state and options.
#include <windows.h>

// The link colours shared by every hyperlink (0x00BBGGRR).
const COLORREF kLinkColor = RGB(0, 0, 255);      // not opened yet: blue
const COLORREF kFocusColor = RGB(0, 128, 128);   // has the focus: teal
const COLORREF kVisitedColor = RGB(128, 0, 128); // opened: purple
const COLORREF kHoverColor = RGB(255, 0, 0);     // under the mouse (HLO_HOVERCOLOR): red

// Hover (only with HLO_HOVERCOLOR) wins over focus (unless HLO_NOFOCUSCOLOR),
// focus over visited, visited over the plain link colour.
COLORREF LinkTextColor(bool hover, bool focus, bool visited, DWORD options, COLORREF link = kLinkColor,
                       COLORREF focusColor = kFocusColor, COLORREF visitedColor = kVisitedColor,
                       COLORREF hoverColor = kHoverColor);
