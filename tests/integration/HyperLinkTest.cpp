#include <algorithm>
#include <string>

#include "about/HyperLink.h"
#include "support/LinkHandler.h"
#include "integration/Controls.h"
#include "integration/Harness.h"

namespace
{

using harness::Text;

// The shell has no program for this scheme, so the link goes to the .htm command.
const char kTarget[] = "korvaldtest:hyperlink";

// A visible popup with one static child, for binding a CHyperLink to it.
class LinkHost
{
  public:
    explicit LinkHost(const char* text, DWORD style = SS_LEFT, bool withFont = true)
    {
        m_parent = ::CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 10, 10, 400, 200, nullptr, nullptr,
                                     nullptr, nullptr);
        m_static = ::CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | style, 20, 30, 300, 40, m_parent,
                                     reinterpret_cast<HMENU>(1025), nullptr, nullptr);
        if (withFont)
            ::SendMessageA(m_static, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    ~LinkHost() { ::DestroyWindow(m_parent); }
    LinkHost(const LinkHost&) = delete;
    LinkHost& operator=(const LinkHost&) = delete;

    HWND control() const { return m_static; }
    RECT RectInParent() const
    {
        RECT rect{};
        ::GetWindowRect(m_static, &rect);
        ::MapWindowPoints(nullptr, m_parent, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

  private:
    HWND m_parent = nullptr;
    HWND m_static = nullptr;
};

LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

class HyperLinkTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        log = support::FreshLogPath("hyperlink");
    }
    void TearDown() override
    {
        ::DeleteFileA(log.c_str());
        harness::PlatformTest::TearDown();
    }
    // Colour the control chooses for its text now.
    static COLORREF TextColour(CHyperLink& link)
    {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HBRUSH brush = link.CtlColor(dc, CTLCOLOR_STATIC);
        const COLORREF colour = ::GetTextColor(dc);
        EXPECT_EQ(::GetStockObject(NULL_BRUSH), brush);
        EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc));
        ::DeleteDC(dc);
        return colour;
    }
    std::string log;
};

TEST_F(HyperLinkTest, EmptyTargetTakesTextAndTooltip)
{
    LinkHost host("http://www.example.org/");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));

    EXPECT_EQ("http://www.example.org/", std::string(link.m_strTarget));
    EXPECT_EQ("http://www.example.org/", std::string(link.m_toolTip.GetText(&link, 1)));
    EXPECT_EQ(1, link.m_toolTip.GetToolCount());
}

TEST_F(HyperLinkTest, TargetSetBeforeBindingFillsEmptyText)
{
    CHyperLink link;
    link.SetTarget("mailto:someone@example.org"); // no window yet: stored only
    EXPECT_EQ("mailto:someone@example.org", std::string(link.m_strTarget));

    LinkHost host("");
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    EXPECT_EQ("mailto:someone@example.org", Text(host.control()));
    EXPECT_EQ("mailto:someone@example.org", std::string(link.m_toolTip.GetText(&link, 1)));
}

TEST_F(HyperLinkTest, SetTargetChangesTooltipButNotText)
{
    LinkHost host("someone@example.org");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));

    link.SetTarget("mailto:someone@example.org");

    EXPECT_EQ("someone@example.org", Text(host.control()));
    EXPECT_EQ("mailto:someone@example.org", std::string(link.m_toolTip.GetText(&link, 1)));
    EXPECT_TRUE(::IsWindowVisible(host.control()));
}

TEST_F(HyperLinkTest, UnderlinedCopyOfFontAndSizeOfText)
{
    LinkHost host("http://www.example.org/");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));

    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(host.control(), WM_GETFONT, 0, 0));
    ASSERT_NE(nullptr, link.m_fontLink.GetSafeHandle());
    EXPECT_EQ(link.m_fontLink.GetSafeHandle(), font);
    LOGFONTA original{}, linkFont{};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof original, &original);
    ::GetObjectA(font, sizeof linkFont, &linkFont);
    EXPECT_EQ(1, linkFont.lfUnderline);
    EXPECT_EQ(original.lfHeight, linkFont.lfHeight);
    EXPECT_STREQ(original.lfFaceName, linkFont.lfFaceName);

    HDC dc = ::GetDC(host.control());
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, "http://www.example.org/", 23, &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(host.control(), dc);
    const RECT rect = host.RectInParent();
    EXPECT_EQ(20, rect.left);
    EXPECT_EQ(30, rect.top);
    EXPECT_EQ(extent.cx, rect.right - rect.left);
    EXPECT_EQ(extent.cy, rect.bottom - rect.top);
}

TEST_F(HyperLinkTest, WithoutUnderlineOptionFontIsPlainCopy)
{
    LinkHost host("text");
    CHyperLink link;
    link.m_dwOptions = HLO_DEFAULT & ~HLO_UNDERLINE;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    LOGFONTA linkFont{};
    ASSERT_NE(nullptr, link.m_fontLink.GetSafeHandle());
    ::GetObjectA(link.m_fontLink.GetSafeHandle(), sizeof linkFont, &linkFont);
    EXPECT_EQ(0, linkFont.lfUnderline);
}

TEST_F(HyperLinkTest, WithoutFontNoLinkFontAndNeverResized)
{
    LinkHost host("http://www.example.org/", SS_LEFT, false);
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));

    EXPECT_EQ(nullptr, link.m_fontLink.GetSafeHandle());
    EXPECT_EQ(HLO_DEFAULT & ~HLO_AUTOSIZE, link.m_dwOptions);
    link.SetTarget("http://www.example.org/longer/than/before");
    const RECT rect = host.RectInParent();
    EXPECT_EQ(300, rect.right - rect.left);
    EXPECT_EQ(40, rect.bottom - rect.top);
}

TEST_F(HyperLinkTest, ClickGivesFocusColourThenOpensAtButtonUpThenVisitedOnceFocusLeaves)
{
    support::HtmOpenCommand htm(support::LoggerCommand(log).c_str());
    LinkHost host("link");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    link.SetTarget(kTarget);
    EXPECT_EQ(RGB(0, 0, 255), TextColour(link));

    ::SendMessageA(host.control(), WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));
    EXPECT_TRUE(link.m_bFocus);
    EXPECT_EQ(host.control(), ::GetFocus());
    EXPECT_EQ(RGB(0, 128, 128), TextColour(link));
    EXPECT_TRUE(support::ReadLines(log).empty()) << "opened at button down";

    ::SendMessageA(host.control(), WM_LBUTTONUP, 0, At(2, 2));
    EXPECT_TRUE(link.m_bVisited);
    const std::vector<std::string> lines = support::WaitForLines(log, 1);
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(std::string(" ") + kTarget));
    EXPECT_EQ(RGB(0, 128, 128), TextColour(link)) << "focus wins over visited";

    ::SetFocus(nullptr);
    EXPECT_FALSE(link.m_bFocus);
    EXPECT_EQ(RGB(128, 0, 128), TextColour(link));
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(HyperLinkTest, ButtonUpWithoutButtonDownDoesNothing)
{
    support::HtmOpenCommand htm(support::LoggerCommand(log).c_str());
    LinkHost host("link");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    link.SetTarget(kTarget);

    ::SendMessageA(host.control(), WM_LBUTTONUP, 0, At(2, 2));

    EXPECT_FALSE(link.m_bVisited);
    EXPECT_EQ(0u, platform::CallLog().size()) << "nothing was opened";
}

TEST_F(HyperLinkTest, SpaceBarOpensOtherKeysGoToDefault)
{
    support::HtmOpenCommand htm(support::LoggerCommand(log).c_str());
    LinkHost host("link");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    link.SetTarget(kTarget);

    ::SendMessageA(host.control(), WM_KEYDOWN, VK_RETURN, 0);
    ::SendMessageA(host.control(), WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(link.m_bVisited);
    EXPECT_EQ(0u, platform::CallLog().size());

    ::SendMessageA(host.control(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(link.m_bVisited);
    ::SendMessageA(host.control(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(2u, support::WaitForLines(log, 2).size()) << "a visited link opens again";
}

TEST_F(HyperLinkTest, FailureIsReportedOnceAndLeavesLinkUnvisited)
{
    support::HtmOpenCommand htm("C:\\korvald-no-such-folder\\browser.exe \"%1\"");
    LinkHost host("link");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    link.SetTarget(kTarget);

    ::SendMessageA(host.control(), WM_KEYDOWN, VK_SPACE, 0);

    EXPECT_FALSE(link.m_bVisited);
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ(MB_ICONEXCLAMATION, messages.Shown()[0].style);
    EXPECT_TRUE(messages.Shown()[0].text == "Can't open link:\n\nThe specified file was not found." ||
                messages.Shown()[0].text == "Can't open link:\n\nThe specified path was not found.")
        << messages.Shown()[0].text;
}

TEST_F(HyperLinkTest, ActivateOnDownOpensAtButtonDownOnly)
{
    support::HtmOpenCommand htm(support::LoggerCommand(log).c_str());
    LinkHost host("link");
    CHyperLink link;
    link.m_dwOptions = HLO_DEFAULT | HLO_ACTIVATEONDOWN;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    link.SetTarget(kTarget);

    ::SendMessageA(host.control(), WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));
    EXPECT_TRUE(link.m_bVisited);
    ::SendMessageA(host.control(), WM_LBUTTONUP, 0, At(2, 2));
    EXPECT_EQ(1u, support::WaitForLines(log, 1).size());
    const auto& calls = platform::CallLog();
    const size_t opens = std::count(calls.begin(), calls.end(), platform::Call::RegOpenKeyEx);
    EXPECT_EQ(2u, opens) << "button up opened it a second time";
}

TEST_F(HyperLinkTest, WithoutFocusOnClickOptionTheFocusStaysPut)
{
    LinkHost host("link");
    CHyperLink link;
    link.m_dwOptions = HLO_UNDERLINE | HLO_AUTOSIZE;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    ::SetFocus(nullptr);

    ::SendMessageA(host.control(), WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));

    EXPECT_NE(host.control(), ::GetFocus());
    EXPECT_TRUE(link.m_bFocus) << "button down still arms the click";
}

TEST_F(HyperLinkTest, HoverCapturesMouseUntilItLeaves)
{
    LinkHost host("link");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));

    ::SendMessageA(host.control(), WM_MOUSEMOVE, 0, At(1, 1));
    EXPECT_TRUE(link.m_bHover);
    EXPECT_EQ(host.control(), ::GetCapture());
    EXPECT_EQ(RGB(0, 0, 255), TextColour(link)) << "no hover colour by default";

    ::SendMessageA(host.control(), WM_MOUSEMOVE, 0, At(2, 2));
    EXPECT_TRUE(link.m_bHover);

    ::SendMessageA(host.control(), WM_MOUSEMOVE, 0, At(-3, 2));
    EXPECT_FALSE(link.m_bHover);
    EXPECT_EQ(nullptr, ::GetCapture());
}

TEST_F(HyperLinkTest, HoverColourWithItsOption)
{
    LinkHost host("link");
    CHyperLink link;
    link.m_dwOptions = HLO_DEFAULT | HLO_HOVERCOLOR;
    ASSERT_TRUE(link.SubclassWindow(host.control()));

    ::SendMessageA(host.control(), WM_MOUSEMOVE, 0, At(1, 1));
    EXPECT_EQ(RGB(255, 0, 0), TextColour(link));
    ::SendMessageA(host.control(), WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1));
    EXPECT_EQ(RGB(255, 0, 0), TextColour(link)) << "hover wins over focus";
    ::SendMessageA(host.control(), WM_MOUSEMOVE, 0, At(-3, 2));
    EXPECT_EQ(RGB(0, 128, 128), TextColour(link));
}

TEST_F(HyperLinkTest, FocusLossClearsHoverAndFocusButKeepsCapture)
{
    LinkHost host("link");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    ::SetFocus(host.control());
    ::SendMessageA(host.control(), WM_MOUSEMOVE, 0, At(1, 1));
    ASSERT_TRUE(link.m_bFocus);
    ASSERT_TRUE(link.m_bHover);

    ::SendMessageA(host.control(), WM_KILLFOCUS, 0, 0);

    EXPECT_FALSE(link.m_bFocus);
    EXPECT_FALSE(link.m_bHover);
    EXPECT_EQ(host.control(), ::GetCapture());
    ::ReleaseCapture();
}

TEST_F(HyperLinkTest, HitTestAlwaysClientArea)
{
    LinkHost host("link");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    RECT rect{};
    ::GetWindowRect(host.control(), &rect);
    EXPECT_EQ(HTCLIENT, ::SendMessageA(host.control(), WM_NCHITTEST, 0, MAKELPARAM(rect.left + 1, rect.top + 1)));
    // A plain static without SS_NOTIFY would say HTTRANSPARENT.
    EXPECT_EQ(HTCLIENT, ::SendMessageA(host.control(), WM_NCHITTEST, 0, MAKELPARAM(5000, 5000)));
}

TEST_F(HyperLinkTest, PreTranslateMessageFeedsTooltipAndSwallowsNothing)
{
    LinkHost host("link");
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.control()));
    MSG msg{host.control(), WM_MOUSEMOVE, 0, At(1, 1), ::GetTickCount(), {30, 40}};
    EXPECT_FALSE(link.PreTranslateMessage(&msg));
}

} // namespace
