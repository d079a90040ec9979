// The About window through Korvald's real windows: opened from the system menu
// and the "About?" button, its links opened with the mouse and the space bar
// through a browser stand-in registered for .htm files, and their colours read
// off the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include "e2e/driver/Driver.h"
#include "support/LinkHandler.h"
#include "res/resource.h"

namespace
{

const char kAboutTitle[] = "About Brannock";
const char kMail[] = "author@example.org";
const char kMail2[] = "korvald@example.org";
const char kHome[] = "http://www.example.org/korvald";

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kTeal = RGB(0, 128, 128);
const COLORREF kPurple = RGB(128, 0, 128);

// How many pixels of the control on screen have exactly this colour.
int CountPixels(HWND control, COLORREF colour)
{
    RECT rect{};
    ::GetWindowRect(control, &rect);
    HDC screen = ::GetDC(nullptr);
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (::GetPixel(screen, x, y) == colour)
                ++count;
    ::ReleaseDC(nullptr, screen);
    return count;
}

// Text pixels are drawn in one colour only: the one the link's state selects.
bool ShowsColour(HWND control, COLORREF colour)
{
    const COLORREF all[] = {kBlue, kTeal, kPurple};
    for (COLORREF other : all)
        if (other != colour && CountPixels(control, other) > 0)
            return false;
    return CountPixels(control, colour) > 0;
}

bool WaitForColour(HWND control, COLORREF colour)
{
    return driver::WaitUntil([&] { return ShowsColour(control, colour); });
}

class AboutWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The prefix's own handlers would send these targets to a real browser;
        // without them the shell refuses and the .htm open command takes over.
        for (const char* scheme : {"mailto", "http", "https"})
            m_hidden.push_back(std::make_unique<support::HiddenClassesKey>(scheme));
        m_log = support::FreshLogPath("e2e-about");
    }
    void TearDown() override
    {
        driver::KillLeftovers();
        m_htm.reset();
        m_hidden.clear();
        ::DeleteFileA(m_log.c_str());
    }

    void RegisterBrowser(const std::string& openCommand)
    {
        m_htm.reset();
        m_htm = std::make_unique<support::HtmOpenCommand>(openCommand.c_str());
    }

    void CloseAbout(DWORD pid, HWND about)
    {
        driver::PressButton(about, IDOK);
        EXPECT_TRUE(driver::WaitUntil([&] { return driver::FindTopWindow(pid, kAboutTitle) == nullptr; }));
    }

    std::string m_log;
    std::vector<std::unique_ptr<support::HiddenClassesKey>> m_hidden;
    std::unique_ptr<support::HtmOpenCommand> m_htm;
};

TEST_F(AboutWindowTest, OpensFromSystemMenuIdsAndFromAboutButtonWithItsLinks)
{
    driver::Process korvald;
    const HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);
    const DWORD pid = korvald.Id();

    struct Opening {
        const char* how;
        std::function<void()> open;
    };
    const Opening openings[] = {
        {"system menu 0x0010", [&] { driver::PostSysCommand(main, 0x0010); }},
        {"system menu 0x001F", [&] { driver::PostSysCommand(main, 0x001F); }},
        {"About? button", [&] { driver::PostCommand(main, IDC_ABOUT); }},
    };
    for (const Opening& opening : openings) {
        opening.open();
        const HWND about = driver::WaitForTopWindow(pid, kAboutTitle);
        ASSERT_NE(nullptr, about) << opening.how;
        EXPECT_FALSE(::IsWindowEnabled(main)) << opening.how << ": the About window is modal";
        EXPECT_NE(nullptr, ::FindWindowExA(about, nullptr, "Static", "Korvald Version 2.0")) << opening.how;
        EXPECT_EQ(kMail, driver::ControlText(about, IDC_MAIL_LINK)) << opening.how;
        EXPECT_EQ(kMail2, driver::ControlText(about, IDC_MAIL_LINK2)) << opening.how;
        EXPECT_EQ(kHome, driver::ControlText(about, IDC_HOME_LINK)) << opening.how;
        EXPECT_EQ(IDOK, driver::FocusedControlId(about)) << opening.how;
        EXPECT_TRUE(WaitForColour(driver::Control(about, IDC_MAIL_LINK), kBlue)) << opening.how;
        CloseAbout(pid, about);
        EXPECT_TRUE(::IsWindowEnabled(main)) << opening.how;
    }

    // Another system command still gets the default processing: minimise and restore.
    driver::PostSysCommand(main, SC_MINIMIZE);
    EXPECT_TRUE(driver::WaitUntil([&] { return ::IsIconic(main) != FALSE; }));
    driver::PostSysCommand(main, SC_RESTORE);
    EXPECT_TRUE(driver::WaitUntil([&] { return ::IsIconic(main) == FALSE; }));
    EXPECT_EQ(nullptr, driver::FindTopWindow(pid, kAboutTitle));
}

TEST_F(AboutWindowTest, ClickedLinksOpenTheirTargetsTurnVisitedAndSpaceOpensAgain)
{
    RegisterBrowser(support::LoggerCommand(m_log));
    driver::Process korvald;
    const HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);
    const DWORD pid = korvald.Id();
    driver::PostCommand(main, IDC_ABOUT);
    const HWND about = driver::WaitForTopWindow(pid, kAboutTitle);
    ASSERT_NE(nullptr, about);

    struct Link {
        int id;
        std::string target;
    };
    const Link links[] = {
        {IDC_MAIL_LINK, std::string("mailto:") + kMail},
        {IDC_MAIL_LINK2, std::string("mailto:") + kMail2},
        {IDC_HOME_LINK, kHome},
    };
    size_t opened = 0;
    for (const Link& link : links) {
        const HWND control = driver::Control(about, link.id);
        ASSERT_TRUE(WaitForColour(control, kBlue)) << link.target;
        driver::MouseClick(control);
        const std::vector<std::string> lines = support::WaitForLines(m_log, ++opened);
        ASSERT_EQ(opened, lines.size()) << link.target;
        EXPECT_EQ(support::LoggerCommand(m_log).substr(0, support::LoggerCommand(m_log).size() - 4) + " " + link.target,
                  lines.back());
        // The click gave it the focus: teal while it keeps it.
        EXPECT_EQ(link.id, driver::FocusedControlId(about));
        EXPECT_TRUE(WaitForColour(control, kTeal)) << link.target;
    }

    // The home link still has the focus: the space bar opens it again.
    driver::PressKey(about, VK_SPACE);
    const std::vector<std::string> lines = support::WaitForLines(m_log, opened + 1);
    ASSERT_EQ(opened + 1, lines.size());
    EXPECT_NE(std::string::npos, lines.back().find(std::string(" ") + kHome));

    // Once the focus has left, every opened link shows purple.
    driver::PressKey(about, VK_TAB);
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::FocusedControlId(about) == IDOK; }));
    for (const Link& link : links)
        EXPECT_TRUE(WaitForColour(driver::Control(about, link.id), kPurple)) << link.target;
    EXPECT_EQ(nullptr, driver::FindMessageBox(pid));

    // A new About window starts with every link unvisited.
    CloseAbout(pid, about);
    driver::PostCommand(main, IDC_ABOUT);
    const HWND again = driver::WaitForTopWindow(pid, kAboutTitle);
    ASSERT_NE(nullptr, again);
    for (const Link& link : links)
        EXPECT_TRUE(WaitForColour(driver::Control(again, link.id), kBlue)) << link.target;
    CloseAbout(pid, again);
}

// Text of the process's visible tooltip, empty when none shows.
std::string ShownTooltip(DWORD pid)
{
    for (HWND window : driver::TopWindows(pid))
        if (driver::GetClass(window) == TOOLTIPS_CLASSA)
            return driver::GetText(window);
    return std::string();
}

TEST_F(AboutWindowTest, MouseRestingOnLinkShowsItsTargetInTooltip)
{
    driver::Process korvald;
    const HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);
    const DWORD pid = korvald.Id();
    driver::PostCommand(main, IDC_ABOUT);
    const HWND about = driver::WaitForTopWindow(pid, kAboutTitle);
    ASSERT_NE(nullptr, about);

    const struct {
        int id;
        std::string tip;
    } links[] = {
        {IDC_MAIL_LINK, std::string("mailto:") + kMail},
        {IDC_HOME_LINK, kHome},
    };
    for (const auto& link : links) {
        RECT rect{};
        ::GetWindowRect(driver::Control(about, link.id), &rect);
        // Two small moves inside the link: the first starts the hover, the
        // second is relayed to the tooltip while the mouse rests there.
        ::SetCursorPos(rect.left + 2, rect.top + 2);
        driver::Sync(about);
        ::SetCursorPos(rect.left + 4, rect.top + 3);
        EXPECT_TRUE(driver::WaitUntil([&] { return ShownTooltip(pid) == link.tip; })) << ShownTooltip(pid);
        ::SetCursorPos(0, 1000); // away, so the hover ends
        driver::Sync(about);
    }
    CloseAbout(pid, about);
}

TEST_F(AboutWindowTest, LinkThatCannotOpenShowsReasonAndStaysUnvisited)
{
    RegisterBrowser("C:\\korvald-no-such-folder\\browser.exe \"%1\"");
    driver::Process korvald;
    const HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);
    const DWORD pid = korvald.Id();
    driver::PostCommand(main, IDC_ABOUT);
    const HWND about = driver::WaitForTopWindow(pid, kAboutTitle);
    ASSERT_NE(nullptr, about);
    const HWND home = driver::Control(about, IDC_HOME_LINK);
    ASSERT_TRUE(WaitForColour(home, kBlue));

    driver::MouseClick(home);
    const driver::MessageBoxInfo box = driver::AnswerMessageBox(pid, IDOK);
    ASSERT_NE(nullptr, box.hwnd);
    EXPECT_TRUE(box.text == "Can't open link:\n\nThe specified file was not found." ||
                box.text == "Can't open link:\n\nThe specified path was not found.")
        << box.text;
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK), driver::StyleOf(box));

    // Still open; once the focus has gone the link is blue, not purple.
    ASSERT_EQ(about, driver::WaitForTopWindow(pid, kAboutTitle));
    driver::PressKey(about, VK_TAB);
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::FocusedControlId(about) == IDOK; }));
    EXPECT_TRUE(WaitForColour(home, kBlue));
    CloseAbout(pid, about);
}

} // namespace
