#pragma once
// Option bits of the hyperlink control (CHyperLink::m_dwOptions).
#include <windows.h>

const DWORD HLO_UNDERLINE = 0x01;      // the link font is underlined
const DWORD HLO_HOVERCOLOR = 0x02;     // hover colour while the mouse is over the link
const DWORD HLO_AUTOSIZE = 0x04;       // the control is fitted to its text
const DWORD HLO_ACTIVATEONDOWN = 0x08; // follow the link at button down, not up
const DWORD HLO_FOCUSONCLICK = 0x10;   // a click gives the control the focus
const DWORD HLO_NOCURSOR = 0x20;       // no link cursor
const DWORD HLO_NOFOCUSCOLOR = 0x40;   // never the focus colour
const DWORD HLO_DEFAULT = HLO_UNDERLINE | HLO_AUTOSIZE | HLO_FOCUSONCLICK;
