#include "integration/Harness.h"

namespace harness
{

MessageRecorder::MessageRecorder()
{
    m_previous = SetMessageBoxHandler([this](const CString& text, UINT style) {
        m_shown.push_back({text.str(), style});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageBoxHandler(std::move(m_previous));
}

std::vector<std::string> ComboItems(HWND combo)
{
    std::vector<std::string> items;
    const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(::SendMessageA(combo, CB_GETLBTEXTLEN, i, 0));
        std::string text(static_cast<size_t>(length) + 1, '\0');
        ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        items.push_back(text);
    }
    return items;
}

ComboHost::ComboHost(DWORD comboStyle)
{
    m_parent = ::CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    m_combo = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | comboStyle, 0, 0, 200, 200, m_parent, nullptr, nullptr,
                                nullptr);
}

ComboHost::~ComboHost()
{
    ::DestroyWindow(m_parent);
}

void PlatformTest::SetUp()
{
    platform::SetStandardUser(false);
    platform::SetProtectedService("");
    platform::SetKeepExtendedConfig(false);
    platform::ClearFaults();
    platform::ResetCallLog();
    platform::ResetHandleRights();
    ASSERT_EQ(0, platform::OpenScHandleCount());
    ASSERT_EQ(0, platform::OpenRegKeyCount());
}

void PlatformTest::TearDown()
{
    platform::SetStandardUser(false);
    platform::SetProtectedService("");
    platform::SetKeepExtendedConfig(false);
    platform::ClearFaults();
    EXPECT_EQ(0, platform::OpenScHandleCount()) << "service handles left open";
    EXPECT_EQ(0, platform::OpenRegKeyCount()) << "registry keys left open";
    EXPECT_EQ(0, platform::OpenSecurityDescriptorCount()) << "security descriptors left allocated";
}

} // namespace harness
