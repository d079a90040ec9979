#include <gtest/gtest.h>

#include "about/HyperLink.h"
#include "about/LinkColor.h"

namespace
{

// The precedence written out independently: hover (with its option) over
// focus (unless switched off) over visited over the plain link colour.
COLORREF Expected(bool hover, bool focus, bool visited, bool hoverOption, bool noFocusOption)
{
    if (hover && hoverOption)
        return RGB(255, 0, 0);
    if (focus && !noFocusOption)
        return RGB(0, 128, 128);
    if (visited)
        return RGB(128, 0, 128);
    return RGB(0, 0, 255);
}

TEST(LinkColor, PrecedenceOverEveryCombination)
{
    // Options the colour does not depend on are mixed in to show they do not matter.
    const DWORD otherOptions[] = {0, HLO_DEFAULT, HLO_ACTIVATEONDOWN | HLO_NOCURSOR};
    for (int bits = 0; bits < 32; ++bits) {
        const bool hover = bits & 1, focus = bits & 2, visited = bits & 4;
        const bool hoverOption = bits & 8, noFocusOption = bits & 16;
        for (DWORD other : otherOptions) {
            const DWORD options = other | (hoverOption ? HLO_HOVERCOLOR : 0) | (noFocusOption ? HLO_NOFOCUSCOLOR : 0);
            EXPECT_EQ(Expected(hover, focus, visited, hoverOption, noFocusOption),
                      LinkTextColor(hover, focus, visited, options))
                << "hover " << hover << " focus " << focus << " visited " << visited << " options " << options;
        }
    }
}

TEST(LinkColor, ClassColoursAreBlueTealPurpleRed)
{
    EXPECT_EQ(0x00FF0000u, CHyperLink::s_crLink);
    EXPECT_EQ(0x00808000u, CHyperLink::s_crFocus);
    EXPECT_EQ(0x00800080u, CHyperLink::s_crVisited);
    EXPECT_EQ(0x000000FFu, CHyperLink::s_crHover);
    EXPECT_EQ(0x15u, HLO_DEFAULT);
}

} // namespace
