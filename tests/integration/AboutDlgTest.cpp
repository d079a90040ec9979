#include <string>

#include "about/AboutDlg.h"
#include "support/LinkHandler.h"
#include "integration/Controls.h"
#include "integration/Harness.h"

namespace
{

using harness::Text;

// Colour the dialog answers for a link's text, through the reflected WM_CTLCOLORSTATIC.
COLORREF AnsweredColour(HWND dialog, HWND control)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    const COLORREF colour = ::GetTextColor(dc);
    ::DeleteDC(dc);
    return colour;
}

// Runs a fresh About window and calls check while it is up, then closes it with OK.
INT_PTR RunAbout(const std::function<void(CAboutDlg&)>& check)
{
    CDialog::ModalHook previous = CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
        if (!starting)
            return;
        ::ShowWindow(dialog.m_hWnd, SW_SHOW);
        check(static_cast<CAboutDlg&>(dialog));
        ::PostMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    CAboutDlg about;
    const INT_PTR result = about.DoModal();
    CDialog::SetModalHook(std::move(previous));
    return result;
}

class AboutDlgTest : public harness::PlatformTest
{
};

struct TemplateControl {
    int id;
    const char* className;
    DWORD style; // besides WS_CHILD | WS_VISIBLE
    DWORD exStyle;
    RECT units; // left, top, width, height in dialog units
};

const TemplateControl kTemplate[] = {
    {-1, "Static", SS_ICON, 0, {11, 17, 20, 20}},
    {-1, "Static", SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, {40, 10, 119, 8}},
    {-1, "Static", SS_LEFT | WS_GROUP, 0, {40, 25, 148, 8}},
    {IDOK, "Button", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, {197, 7, 32, 14}},
    {-1, "Static", SS_LEFT | WS_GROUP, WS_EX_CLIENTEDGE, {7, 91, 222, 37}},
    {-1, "Static", SS_LEFT | WS_GROUP, 0, {7, 46, 46, 8}},
    {IDC_MAIL_LINK, "Static", SS_LEFT | WS_GROUP, 0, {22, 58, 74, 8}},
    {IDC_MAIL_LINK2, "Static", SS_LEFT | WS_GROUP, 0, {127, 57, 76, 8}},
    {-1, "Static", SS_LEFT | WS_GROUP, 0, {105, 58, 12, 8}},
    {-1, "Static", SS_LEFT | WS_GROUP, 0, {7, 68, 50, 8}},
    {IDC_HOME_LINK, "Static", SS_LEFT | WS_GROUP, 0, {22, 79, 162, 8}},
};

TEST_F(AboutDlgTest, TemplateHoldsItsElevenControlsInOrder)
{
    RunAbout([](CAboutDlg& about) {
        HWND dialog = about.m_hWnd;
        const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(dialog, GWL_STYLE));
        const DWORD expectedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        EXPECT_EQ(expectedStyle, style & expectedStyle);
        RECT client{0, 0, 236, 135};
        ::MapDialogRect(dialog, &client);
        RECT actual{};
        ::GetClientRect(dialog, &actual);
        EXPECT_EQ(client.right, actual.right);
        EXPECT_EQ(client.bottom, actual.bottom);

        HWND child = ::GetWindow(dialog, GW_CHILD);
        for (const TemplateControl& c : kTemplate) {
            ASSERT_NE(nullptr, child);
            char className[64] = {};
            ::GetClassNameA(child, className, sizeof className);
            EXPECT_STRCASEEQ(c.className, className);
            EXPECT_EQ(c.id, static_cast<int>(static_cast<short>(::GetDlgCtrlID(child))));
            const DWORD childStyle = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_STYLE));
            EXPECT_EQ(c.style | WS_CHILD | WS_VISIBLE, childStyle & ~WS_CLIPSIBLINGS)
                << "control " << c.id << " at " << c.units.left << "," << c.units.top;
            EXPECT_EQ(c.exStyle, static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE);

            RECT expected{c.units.left, c.units.top, c.units.left + c.units.right, c.units.top + c.units.bottom};
            ::MapDialogRect(dialog, &expected);
            RECT placed{};
            ::GetWindowRect(child, &placed);
            ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
            EXPECT_EQ(expected.left, placed.left) << c.units.left;
            EXPECT_EQ(expected.top, placed.top) << c.units.left;
            // Links are fitted to their text and an icon static to its icon;
            // the others keep the template's size.
            if (c.id < IDC_MAIL_LINK && c.style != SS_ICON) {
                RECT size{0, 0, c.units.right, c.units.bottom}; // mapped apart from the position, as the template is
                ::MapDialogRect(dialog, &size);
                EXPECT_EQ(size.right, placed.right - placed.left) << c.units.left;
                EXPECT_EQ(size.bottom, placed.bottom - placed.top) << c.units.left;
            }
            child = ::GetWindow(child, GW_HWNDNEXT);
        }
        EXPECT_EQ(nullptr, child) << "more controls than the template's eleven";
    });
}

TEST_F(AboutDlgTest, ShowsTemplateAndBindsTheThreeLinksWithTheirTargets)
{
    const INT_PTR result = RunAbout([](CAboutDlg& about) {
        HWND dialog = about.m_hWnd;
        EXPECT_EQ("About Brannock", Text(dialog));
        EXPECT_EQ(11, [&] {
            int count = 0;
            for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                ++count;
            return count;
        }());

        EXPECT_EQ(::GetDlgItem(dialog, IDC_HOME_LINK), about.m_linkHome.m_hWnd);
        EXPECT_EQ(::GetDlgItem(dialog, IDC_MAIL_LINK2), about.m_linkMail2.m_hWnd);
        EXPECT_EQ(::GetDlgItem(dialog, IDC_MAIL_LINK), about.m_linkMail.m_hWnd);

        struct Expected {
            CHyperLink& link;
            std::string text;
            std::string target;
        };
        const Expected links[] = {
            {about.m_linkMail, kAboutMailAddress, std::string("mailto:") + kAboutMailAddress},
            {about.m_linkMail2, kAboutMailAddress2, std::string("mailto:") + kAboutMailAddress2},
            {about.m_linkHome, kAboutHomePage, kAboutHomePage},
        };
        for (const Expected& e : links) {
            EXPECT_EQ(e.text, Text(e.link.m_hWnd));
            EXPECT_EQ(e.target, std::string(e.link.m_strTarget));
            EXPECT_EQ(e.target, std::string(e.link.m_toolTip.GetText(&e.link, 1)));
            EXPECT_EQ(HLO_DEFAULT, e.link.m_dwOptions);
            EXPECT_FALSE(e.link.m_bVisited);
            LOGFONTA font{};
            ASSERT_NE(nullptr, e.link.m_fontLink.GetSafeHandle());
            ::GetObjectA(e.link.m_fontLink.GetSafeHandle(), sizeof font, &font);
            EXPECT_EQ(1, font.lfUnderline);
            EXPECT_EQ(RGB(0, 0, 255), AnsweredColour(dialog, e.link.m_hWnd));
            EXPECT_NE(0u, e.link.GetStyle() & WS_VISIBLE);
        }
        EXPECT_EQ(::GetDlgItem(dialog, IDOK), ::GetFocus()) << "OK, the only tab stop, has the focus";
    });
    EXPECT_EQ(IDOK, result);
}

TEST_F(AboutDlgTest, OpenedLinkTurnsVisitedAndNextAboutStartsUnvisited)
{
    support::HiddenClassesKey mailto("mailto");
    const std::string log = support::FreshLogPath("about");
    support::HtmOpenCommand htm(support::LoggerCommand(log).c_str());

    RunAbout([&](CAboutDlg& about) {
        HWND link = about.m_linkMail2.m_hWnd;
        ::SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
        EXPECT_EQ(RGB(0, 128, 128), AnsweredColour(about.m_hWnd, link));
        ::SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
        EXPECT_TRUE(about.m_linkMail2.m_bVisited);
        ::SetFocus(::GetDlgItem(about.m_hWnd, IDOK));
        EXPECT_EQ(RGB(128, 0, 128), AnsweredColour(about.m_hWnd, link));
        EXPECT_EQ(RGB(0, 0, 255), AnsweredColour(about.m_hWnd, about.m_linkMail.m_hWnd));
    });
    const std::vector<std::string> lines = support::WaitForLines(log, 1);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(std::string("  mailto:") + kAboutMailAddress2, lines[0].substr(lines[0].find(".log") + 4));

    RunAbout([&](CAboutDlg& about) {
        EXPECT_FALSE(about.m_linkMail2.m_bVisited);
        EXPECT_EQ(RGB(0, 0, 255), AnsweredColour(about.m_hWnd, about.m_linkMail2.m_hWnd));
    });
    ::DeleteFileA(log.c_str());
    EXPECT_TRUE(messages.Shown().empty());
}

} // namespace
