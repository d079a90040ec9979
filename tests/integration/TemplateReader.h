#pragma once
// Reads a dialog template (plain DIALOG or extended DIALOGEX) from the test
// program's own resources, so that tests can hold each window's template
// against its table.
#include <windows.h>

#include <string>
#include <vector>

namespace harness
{

struct TemplateControl {
    int id;
    std::string className; // upper case: "BUTTON", "EDIT", "STATIC", "COMBOBOX", ...
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    std::string text;
};

struct DialogTemplate {
    bool found = false;
    bool extended = false; // DIALOGEX; a plain template has no help ids and 16-bit control ids
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;        // empty when none; "#n" for an ordinal
    std::string windowClass; // likewise
    std::string title;
    WORD pointSize = 0;
    std::string font;
    std::vector<TemplateControl> controls;
};

// The template of that id; found is false when there is none.
DialogTemplate ReadDialogTemplate(int id);

} // namespace harness
