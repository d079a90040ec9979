#include <string>

#include "about/HyperLink.h"
#include "support/LinkHandler.h"
#include "integration/Harness.h"

namespace
{

std::string HelpViewerPath()
{
    char folder[MAX_PATH] = {};
    ::GetSystemWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\winhlp32.exe";
}

// Wine keeps a help viewer of its own and loads it in place of the file it is
// asked for unless told to prefer the file on disk.
const char kWineOverrides[] = "Software\\Wine\\DllOverrides";
const char kHelpViewer[] = "winhlp32.exe";

// Puts the fixture help viewer (or none) into the Windows directory and puts
// back whatever was there afterwards. The class-wide cursor starts empty.
class LinkCursorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        HKEY overrides = nullptr;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, kWineOverrides, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &overrides,
                              nullptr) == ERROR_SUCCESS) {
            char old[64] = {};
            DWORD size = sizeof old;
            m_hadOverride = ::RegQueryValueExA(overrides, kHelpViewer, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                                               &size) == ERROR_SUCCESS;
            m_oldOverride = old;
            ::RegSetValueExA(overrides, kHelpViewer, 0, REG_SZ, reinterpret_cast<const BYTE*>("native"), 7);
            ::RegCloseKey(overrides);
        }
        m_path = HelpViewerPath();
        m_aside = m_path + ".korvald-saved";
        ::DeleteFileA(m_aside.c_str());
        m_hadFile = ::MoveFileA(m_path.c_str(), m_aside.c_str()) != FALSE;
        CHyperLink::s_hLinkCursor.reset();
    }
    void TearDown() override
    {
        CHyperLink::s_hLinkCursor.reset(); // the tests' cursors are not the program's
        ::DeleteFileA(m_path.c_str());
        if (m_hadFile)
            ::MoveFileA(m_aside.c_str(), m_path.c_str());
        HKEY overrides = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kWineOverrides, 0, KEY_ALL_ACCESS, &overrides) == ERROR_SUCCESS) {
            if (m_hadOverride)
                ::RegSetValueExA(overrides, kHelpViewer, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(m_oldOverride.c_str()),
                                 static_cast<DWORD>(m_oldOverride.size() + 1));
            else
                ::RegDeleteValueA(overrides, kHelpViewer);
            ::RegCloseKey(overrides);
        }
    }
    void InstallFixture() { ASSERT_TRUE(::CopyFileA(support::BinPath("winhlp32.exe").c_str(), m_path.c_str(), FALSE)); }

    std::string m_path;
    std::string m_aside;
    bool m_hadFile = false;
    bool m_hadOverride = false;
    std::string m_oldOverride;
};

TEST_F(LinkCursorTest, LoadsCursor106FromHelpViewerOnceAndSetsIt)
{
    InstallFixture();
    CHyperLink::LoadLinkCursor();
    HCURSOR cursor = CHyperLink::s_hLinkCursor.get();
    ASSERT_NE(nullptr, cursor);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);

    // Kept for the process: a second control does not load another one.
    CHyperLink::LoadLinkCursor();
    EXPECT_EQ(cursor, CHyperLink::s_hLinkCursor.get());

    // A bound control shows it over itself.
    HWND parent =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child =
        ::CreateWindowExA(0, "STATIC", "link", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
    {
        CHyperLink link;
        ASSERT_TRUE(link.SubclassWindow(child));
        ::SetCursor(nullptr);
        EXPECT_EQ(TRUE, ::SendMessageA(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child),
                                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        EXPECT_EQ(cursor, ::GetCursor());
    }
    ::DestroyWindow(parent);
}

TEST_F(LinkCursorTest, WithoutHelpViewerNoCursorAndNextControlTriesAgain)
{
    CHyperLink::LoadLinkCursor();
    EXPECT_EQ(nullptr, CHyperLink::s_hLinkCursor.get());

    HWND parent =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child =
        ::CreateWindowExA(0, "STATIC", "link", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
    {
        CHyperLink link;
        ASSERT_TRUE(link.SubclassWindow(child));
        HCURSOR before = ::GetCursor();
        EXPECT_EQ(FALSE, ::SendMessageA(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child),
                                        MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        EXPECT_EQ(before, ::GetCursor());
    }
    ::DestroyWindow(parent);

    InstallFixture();
    CHyperLink::LoadLinkCursor();
    EXPECT_NE(nullptr, CHyperLink::s_hLinkCursor.get());
}

TEST_F(LinkCursorTest, NoCursorOptionSkipsLoading)
{
    InstallFixture();
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child = ::CreateWindowExA(0, "STATIC", "link", WS_CHILD, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
    {
        CHyperLink link;
        link.m_dwOptions = HLO_DEFAULT | HLO_NOCURSOR;
        ASSERT_TRUE(link.SubclassWindow(child));
        EXPECT_EQ(nullptr, CHyperLink::s_hLinkCursor.get());
    }
    ::DestroyWindow(parent);
}

} // namespace
