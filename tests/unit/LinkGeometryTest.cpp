#include <gtest/gtest.h>

#include "about/LinkGeometry.h"

namespace
{

struct GeometryCase {
    const char* name;
    RECT window; // in the parent's client coordinates
    RECT client;
    SIZE text;
    DWORD style;
    LinkPlacement expected;
};

const GeometryCase kCases[] = {
    {"left keeps left and top", {10, 20, 110, 33}, {0, 0, 100, 13}, {40, 8}, SS_LEFT, {10, 20, 40, 8}},
    {"left grows for wide text", {10, 20, 30, 28}, {0, 0, 20, 8}, {45, 9}, SS_LEFT, {10, 20, 45, 9}},
    {"right keeps right edge", {10, 20, 110, 33}, {0, 0, 100, 13}, {40, 8}, SS_RIGHT, {70, 20, 40, 8}},
    {"centre keeps centre", {10, 20, 110, 33}, {0, 0, 100, 13}, {40, 8}, SS_CENTER, {40, 20, 40, 8}},
    {"centre, odd difference: one wider", {10, 20, 111, 33}, {0, 0, 101, 13}, {40, 8}, SS_CENTER, {40, 20, 41, 8}},
    {"centre, text 5 wider: one narrower", {10, 20, 50, 28}, {0, 0, 40, 8}, {45, 8}, SS_CENTER, {8, 20, 44, 8}},
    {"centre image: 21 high, text 8",
     {10, 20, 110, 41},
     {0, 0, 100, 21},
     {40, 8},
     SS_LEFT | SS_CENTERIMAGE,
     {10, 26, 40, 9}},
    {"centre image and centre",
     {0, 0, 100, 20},
     {0, 0, 100, 20},
     {50, 10},
     SS_CENTER | SS_CENTERIMAGE,
     {25, 5, 50, 10}},
    // SS_CENTER (1) is tested before SS_RIGHT (2); both set means centred.
    {"centre bit wins over right bit",
     {10, 20, 110, 33},
     {0, 0, 100, 13},
     {40, 8},
     SS_CENTER | SS_RIGHT,
     {40, 20, 40, 8}},
    {"client edge kept around the text", {10, 20, 114, 37}, {0, 0, 100, 13}, {40, 8}, SS_LEFT, {10, 20, 44, 12}},
    {"right with border", {10, 20, 114, 37}, {0, 0, 100, 13}, {40, 8}, SS_RIGHT, {74, 20, 44, 12}},
    {"negative coordinates", {-50, -10, 0, 0}, {0, 0, 50, 10}, {20, 6}, SS_LEFT, {-50, -10, 20, 6}},
};

TEST(LinkGeometry, FitsControlToTextByAlignment)
{
    for (const GeometryCase& c : kCases) {
        const LinkPlacement got = FitLinkToText(c.window, c.client, c.text, c.style);
        EXPECT_EQ(c.expected.left, got.left) << c.name;
        EXPECT_EQ(c.expected.top, got.top) << c.name;
        EXPECT_EQ(c.expected.width, got.width) << c.name;
        EXPECT_EQ(c.expected.height, got.height) << c.name;
    }
}

} // namespace
