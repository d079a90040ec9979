#include <string>

#include "about/AboutDlg.h"
#include "fixtures/LinkHandler.h"
#include "integration/Harness.h"

namespace {

std::string Text(HWND hwnd)
{
    char text[512] = {};
    ::GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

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

class AboutDlgTest : public harness::PlatformTest {};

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
    linktest::HiddenClassesKey mailto("mailto");
    const std::string log = linktest::FreshLogPath("about");
    linktest::HtmOpenCommand htm(linktest::LoggerCommand(log).c_str());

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
    const std::vector<std::string> lines = linktest::WaitForLines(log, 1);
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
