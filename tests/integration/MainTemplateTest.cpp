// Template 102, the main window, control by control in template (and tab) order.
#include <gtest/gtest.h>

#include "integration/TemplateReader.h"
#include "res/resource.h"

namespace
{

const DWORD kChild = WS_CHILD | WS_VISIBLE;

TEST(MainTemplate, WindowIsAFixedSizeModalFrameWithTheLongTitle)
{
    const harness::DialogTemplate dialog = harness::ReadDialogTemplate(IDD_INSTALLER);
    ASSERT_TRUE(dialog.found);
    EXPECT_EQ(static_cast<DWORD>(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                 WS_MINIMIZEBOX),
              dialog.style);
    EXPECT_EQ(static_cast<DWORD>(WS_EX_APPWINDOW), dialog.exStyle);
    EXPECT_EQ(0, dialog.x);
    EXPECT_EQ(0, dialog.y);
    EXPECT_EQ(382, dialog.cx);
    EXPECT_EQ(151, dialog.cy);
    EXPECT_EQ("Windows NT Service Installer/Uninstaller/Controller" + std::string(16, '.'), dialog.title);
    EXPECT_EQ(8, dialog.pointSize);
    EXPECT_EQ("MS Sans Serif", dialog.font);
}

TEST(MainTemplate, ControlsComeInTheirOrderWithTheirStylesPlacesAndTexts)
{
    const struct {
        int id;
        const char* className;
        DWORD style;
        short x, y, cx, cy;
        const char* text;
    } expected[] = {
        {IDC_DISPLAY_NAME, "EDIT", kChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 103, 38, 149, 14, ""},
        {IDC_PATH, "EDIT", kChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 103, 59, 136, 14, ""},
        {IDC_SERVICE_TYPE, "COMBOBOX", kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 103, 79, 149, 62, ""},
        {IDC_INTERACTIVE, "BUTTON", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 7, 106, 138, 8,
         "Allow service to interact with desktop"},
        {IDC_START_BOOT, "BUTTON", kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 265, 17, 103, 10,
         "At boot time (only for drivers)"},
        {IDC_START_SYSTEM, "BUTTON", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 265, 28, 110, 10,
         "At system start (only for drivers)"},
        {IDC_START_DISABLED, "BUTTON", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 265, 38, 103, 10, "Disabled"},
        {IDC_START_MANUAL, "BUTTON", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 265, 50, 103, 10,
         "Manual (Starts on demand)"},
        {IDC_START_AUTO, "BUTTON", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 265, 60, 106, 10,
         "Automatically (system startup)"},
        {IDC_ERROR_IGNORE, "BUTTON", kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 265, 93, 108, 10,
         "Ignore (log error and continue)"},
        {IDC_ERROR_NORMAL, "BUTTON", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 265, 105, 106, 10,
         "Normal (Show error message)"},
        // The bottom row is re-spaced to make room for "Properties...".
        {IDC_INSTALL, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 7, 130, 74, 14, "Install the service"},
        {IDC_UNINSTALL, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 85, 130, 76, 14, "Uninstall the service"},
        {IDC_CONTROL, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 165, 130, 72, 14, "Control the service"},
        {IDC_PROPERTIES, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 241, 130, 52, 14, "Properties..."},
        {IDOK, "BUTTON", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 337, 130, 40, 14, "Exit"},
        {IDCANCEL, "BUTTON", WS_CHILD | BS_PUSHBUTTON, 7, 105, 50, 14, "Cancel"},
        {-1, "STATIC", kChild | SS_LEFT | WS_GROUP, 15, 22, 83, 8, "Name of the Service"},
        {-1, "STATIC", kChild | SS_LEFT | WS_GROUP, 13, 41, 83, 8, "Display Name"},
        {-1, "STATIC", kChild | SS_LEFT | WS_GROUP, 13, 62, 85, 8, "Path of service executable"},
        {IDC_BROWSE, "BUTTON", kChild | BS_PUSHBUTTON, 243, 59, 9, 14, "..."},
        {-1, "BUTTON", kChild | BS_GROUPBOX, 262, 79, 115, 42, "Service Error Control"},
        {-1, "BUTTON", kChild | BS_GROUPBOX, 262, 7, 115, 68, "Service Startup"},
        {-1, "STATIC", kChild | SS_LEFT | WS_GROUP, 13, 82, 58, 8, "Type of service"},
        {-1, "BUTTON", kChild | BS_GROUPBOX, 7, 7, 251, 93, "Service Attributes"},
        {IDC_ABOUT, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 297, 130, 36, 14, "About?"},
        {IDC_SERVICE_NAME, "COMBOBOX", kChild | CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 102, 18, 149, 101, ""},
        {IDC_DEPENDENT, "BUTTON", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 151, 106, 84, 8, "Service is dependent"},
    };
    const harness::DialogTemplate dialog = harness::ReadDialogTemplate(IDD_INSTALLER);
    ASSERT_TRUE(dialog.found);
    ASSERT_EQ(28u, dialog.controls.size());
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        const harness::TemplateControl& actual = dialog.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + expected[i].text + "\"");
        EXPECT_EQ(expected[i].id, actual.id);
        EXPECT_EQ(expected[i].className, actual.className);
        EXPECT_EQ(expected[i].style, actual.style) << std::hex << (expected[i].style ^ actual.style);
        EXPECT_EQ(0u, actual.exStyle);
        EXPECT_EQ(expected[i].x, actual.x);
        EXPECT_EQ(expected[i].y, actual.y);
        EXPECT_EQ(expected[i].cx, actual.cx);
        EXPECT_EQ(expected[i].cy, actual.cy);
        EXPECT_EQ(expected[i].text, actual.text);
    }
}

} // namespace
