#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dependencies/DependenciesDlg.h"
#include "framework/SystemMessage.h"
#include "integration/Harness.h"
#include "integration/TemplateReader.h"
#include "integration/WindowRunner.h"

namespace
{

const char kGroupOrderKey[] = "System\\CurrentControlSet\\Control\\ServiceGroupOrder";

// A value of the ServiceGroupOrder key that lives as long as the object.
class GroupValue
{
  public:
    GroupValue(const std::string& name, const std::string& data, DWORD type = REG_MULTI_SZ) : m_name(name)
    {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGroupOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                   nullptr, &key, nullptr));
        EXPECT_EQ(ERROR_SUCCESS,
                  ::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size())));
        ::RegCloseKey(key);
    }
    ~GroupValue()
    {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGroupOrderKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            ::RegDeleteValueA(key, m_name.c_str());
            ::RegCloseKey(key);
        }
    }

  private:
    std::string m_name;
};

std::string MultiString(const std::vector<std::string>& names)
{
    std::string data;
    for (const std::string& name : names)
        data += name + '\0';
    return data + '\0';
}

long Count(const std::vector<std::string>& items, const std::string& text)
{
    return static_cast<long>(std::count(items.begin(), items.end(), text));
}

class DependenciesDlgTest : public harness::PlatformTest
{
  protected:
    HWND Groups(CDialog& dialog) { return ::GetDlgItem(dialog.m_hWnd, IDC_GROUP_LIST); }
    HWND Chosen(CDialog& dialog) { return ::GetDlgItem(dialog.m_hWnd, IDC_DEPENDENCY_LIST); }
    void TypeService(CDialog& dialog, const char* text) { ::SetDlgItemTextA(dialog.m_hWnd, IDC_SERVICES, text); }

    // Runs a window driven by `script` and returns the list it hands over, as bytes up to its double NUL.
    std::string Run(const std::function<void(CDependenciesDlg&)>& script, bool* handedOver = nullptr)
    {
        harness::WindowRunner runner;
        runner.OnDependencies(script);
        CDependenciesDlg dialog;
        runner.RunDependenciesWindow(dialog);
        const char* list = dialog.GetDependencies();
        if (handedOver)
            *handedOver = list != nullptr;
        if (!list)
            return std::string();
        const char* end = list;
        while (*end)
            end += strlen(end) + 1;
        return std::string(list, static_cast<size_t>(end - list) + 1);
    }

    std::string group1 = support::UniqueName("KvGroupA");
    std::string group2 = support::UniqueName("KvGroupB");
};

TEST_F(DependenciesDlgTest, OffersEveryGroupOfEveryValueAndTheInstalledServicesSorted)
{
    const std::string single = support::UniqueName("KvGroupS");
    const GroupValue multi(support::UniqueName("KvValue"), MultiString({group1, group2, group1}));
    // A single string counts its NUL; the value's name and type do not matter.
    const GroupValue plain(support::UniqueName("KvValue"), single + '\0', REG_SZ);

    Run([&](CDependenciesDlg& dialog) {
        const std::vector<std::string> groups = harness::ListItems(Groups(dialog));
        EXPECT_EQ(2, Count(groups, group1)) << "a doubled name shows twice";
        EXPECT_EQ(1, Count(groups, group2));
        EXPECT_EQ(1, Count(groups, single));
        EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end(), [](const std::string& a, const std::string& b) {
            return lstrcmpiA(a.c_str(), b.c_str()) < 0;
        }));
        const std::vector<std::string> services = harness::ComboItems(::GetDlgItem(dialog.m_hWnd, IDC_SERVICES));
        EXPECT_FALSE(services.empty());
        EXPECT_TRUE(harness::ListItems(Chosen(dialog)).empty());
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(DependenciesDlgTest, ValuesTooLongForTheBuffersAreSkippedAndTheRestRead)
{
    const std::string bigGroup = support::UniqueName("KvBig");
    const std::string longNamed = support::UniqueName("KvLongName");
    const GroupValue big(support::UniqueName("KvValue"), MultiString({bigGroup, std::string(12000, 'x')}));
    const GroupValue longName(std::string(320, 'n'), MultiString({longNamed}));
    const GroupValue normal(support::UniqueName("KvValue"), MultiString({group1}));

    Run([&](CDependenciesDlg& dialog) {
        const std::vector<std::string> groups = harness::ListItems(Groups(dialog));
        EXPECT_EQ(0, Count(groups, bigGroup));
        EXPECT_EQ(0, Count(groups, longNamed));
        EXPECT_EQ(1, Count(groups, group1));
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(DependenciesDlgTest, AKeyThatFailsEveryValueStillLetsTheWindowOpen)
{
    const GroupValue normal(support::UniqueName("KvValue"), MultiString({group1}));
    platform::InjectFault(platform::Call::RegEnumValue, 0, ERROR_KEY_DELETED);

    bool opened = false;
    Run([&](CDependenciesDlg& dialog) {
        opened = true;
        EXPECT_TRUE(harness::ListItems(Groups(dialog)).empty());
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(opened);
}

TEST_F(DependenciesDlgTest, MissingGroupKeyShowsTheSystemTextAndOpensWithServicesAlone)
{
    platform::InjectFault(platform::Call::RegOpenKeyEx, 1, ERROR_FILE_NOT_FOUND);

    Run([&](CDependenciesDlg& dialog) {
        EXPECT_TRUE(harness::ListItems(Groups(dialog)).empty());
        EXPECT_FALSE(harness::ComboItems(::GetDlgItem(dialog.m_hWnd, IDC_SERVICES)).empty());
        dialog.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ(GetSystemErrorText(ERROR_FILE_NOT_FOUND).str(), messages.Shown()[0].text);
    EXPECT_NE("Error 2", messages.Shown()[0].text) << "the system's own text";
    EXPECT_EQ(0u, messages.Shown()[0].style);
}

TEST_F(DependenciesDlgTest, GroupsMoveOverAsGroupEntriesAndBack)
{
    const GroupValue value(support::UniqueName("KvValue"), MultiString({group1, group2}));

    Run([&](CDependenciesDlg& dialog) {
        ASSERT_TRUE(harness::SelectListEntry(Groups(dialog), group1));
        ASSERT_TRUE(harness::SelectListEntry(Groups(dialog), group2));
        harness::Click(dialog, IDC_ADD_GROUPS);
        EXPECT_EQ(0, Count(harness::ListItems(Groups(dialog)), group1));
        EXPECT_EQ(0, Count(harness::ListItems(Groups(dialog)), group2));
        EXPECT_EQ((std::vector<std::string>{"+" + group1, "+" + group2}), harness::ListItems(Chosen(dialog)));

        ASSERT_TRUE(harness::SelectListEntry(Chosen(dialog), "+" + group2));
        harness::Click(dialog, IDC_REMOVE_DEPENDENCIES);
        EXPECT_EQ(1, Count(harness::ListItems(Groups(dialog)), group2));
        EXPECT_EQ((std::vector<std::string>{"+" + group1}), harness::ListItems(Chosen(dialog)));
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(DependenciesDlgTest, MoveCommandsWithNothingSelectedSayHowAndChangeNothing)
{
    const GroupValue value(support::UniqueName("KvValue"), MultiString({group1}));

    Run([&](CDependenciesDlg& dialog) {
        const std::vector<std::string> groupsBefore = harness::ListItems(Groups(dialog));
        harness::Click(dialog, IDC_ADD_GROUPS);
        harness::Click(dialog, IDC_REMOVE_DEPENDENCIES);
        EXPECT_EQ(groupsBefore, harness::ListItems(Groups(dialog)));
        EXPECT_TRUE(harness::ListItems(Chosen(dialog)).empty());
        dialog.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ("You must selcect some group/s to add", messages.Shown()[0].text);
    EXPECT_EQ("You must selcect some groups or services to remove", messages.Shown()[1].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), messages.Shown()[0].style);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), messages.Shown()[1].style);
}

TEST_F(DependenciesDlgTest, ServicesAreAddedOnceWithoutRegardToCaseAndLeaveForNowhere)
{
    Run([&](CDependenciesDlg& dialog) {
        TypeService(dialog, "TcpIp");
        harness::Click(dialog, IDC_ADD_SERVICE);
        TypeService(dialog, "tcpip");
        harness::Click(dialog, IDC_ADD_SERVICE);
        TypeService(dialog, "Tcp");
        harness::Click(dialog, IDC_ADD_SERVICE);
        TypeService(dialog, "");
        harness::Click(dialog, IDC_ADD_SERVICE);
        EXPECT_EQ((std::vector<std::string>{"Tcp", "TcpIp"}), harness::ListItems(Chosen(dialog)));

        const std::vector<std::string> groupsBefore = harness::ListItems(Groups(dialog));
        ASSERT_TRUE(harness::SelectListEntry(Chosen(dialog), "TcpIp"));
        harness::Click(dialog, IDC_REMOVE_DEPENDENCIES);
        EXPECT_EQ((std::vector<std::string>{"Tcp"}), harness::ListItems(Chosen(dialog)));
        EXPECT_EQ(groupsBefore, harness::ListItems(Groups(dialog)));
        dialog.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(1u, messages.Shown().size()) << "the empty text adds nothing and says nothing";
    EXPECT_EQ("tcpip is already present in dependency list", messages.Shown()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[0].style);
}

TEST_F(DependenciesDlgTest, ATypedPlusNameCountsAsAGroupEntry)
{
    Run([&](CDependenciesDlg& dialog) {
        TypeService(dialog, ("+" + group1).c_str());
        harness::Click(dialog, IDC_ADD_SERVICE);
        ASSERT_TRUE(harness::SelectListEntry(Chosen(dialog), "+" + group1));
        harness::Click(dialog, IDC_REMOVE_DEPENDENCIES);
        EXPECT_EQ(1, Count(harness::ListItems(Groups(dialog)), group1));
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(DependenciesDlgTest, MoreSelectedEntriesThanOneReadReturnsAllMove)
{
    Run([&](CDependenciesDlg& dialog) {
        for (int i = 0; i < 250; ++i)
            ::SendMessageA(Groups(dialog), LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(("KvMany" + std::to_string(1000 + i)).c_str()));
        const std::vector<std::string> all = harness::ListItems(Groups(dialog));
        ::SendMessageA(Groups(dialog), LB_SETSEL, TRUE, -1);
        harness::Click(dialog, IDC_ADD_GROUPS);
        EXPECT_TRUE(harness::ListItems(Groups(dialog)).empty());
        const std::vector<std::string> chosen = harness::ListItems(Chosen(dialog));
        ASSERT_EQ(all.size(), chosen.size());
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ("+" + all[i], chosen[i]);

        ::SendMessageA(Chosen(dialog), LB_SETSEL, TRUE, -1);
        harness::Click(dialog, IDC_REMOVE_DEPENDENCIES);
        EXPECT_TRUE(harness::ListItems(Chosen(dialog)).empty());
        EXPECT_EQ(all, harness::ListItems(Groups(dialog)));
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(DependenciesDlgTest, OkHandsOverTheChosenEntriesAsADoubleNulList)
{
    const GroupValue value(support::UniqueName("KvValue"), MultiString({"G" + group1}));
    bool handedOver = false;
    const std::string list = Run(
        [&](CDependenciesDlg& dialog) {
            ASSERT_TRUE(harness::SelectListEntry(Groups(dialog), "G" + group1));
            harness::Click(dialog, IDC_ADD_GROUPS);
            TypeService(dialog, "S");
            harness::Click(dialog, IDC_ADD_SERVICE);
            harness::Click(dialog, IDOK);
            EXPECT_FALSE(dialog.IsModalRunning());
        },
        &handedOver);
    ASSERT_TRUE(handedOver);
    EXPECT_EQ("+G" + group1 + std::string("\0S\0\0", 4), list);
}

TEST_F(DependenciesDlgTest, OkWithAnEmptyListStaysOpenAndCancelHandsOverNothing)
{
    bool handedOver = true;
    Run(
        [&](CDependenciesDlg& dialog) {
            harness::Click(dialog, IDOK);
            EXPECT_TRUE(dialog.IsModalRunning());
            EXPECT_EQ(nullptr, dialog.GetDependencies());
            TypeService(dialog, "RpcSs");
            harness::Click(dialog, IDC_ADD_SERVICE);
            harness::Click(dialog, IDCANCEL);
            EXPECT_FALSE(dialog.IsModalRunning());
        },
        &handedOver);
    EXPECT_FALSE(handedOver);
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(DependenciesDlgTest, AListTooLongForItsBufferIsRefusedAndTheWindowStaysOpen)
{
    bool handedOver = false;
    const std::string list = Run(
        [&](CDependenciesDlg& dialog) {
            // 101 entries of 99 characters: 10101 bytes with their NULs and the closing one.
            for (int i = 0; i < 101; ++i) {
                const std::string entry = std::to_string(100 + i) + std::string(96, 'x');
                ::SendMessageA(Chosen(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            }
            harness::Click(dialog, IDOK);
            EXPECT_TRUE(dialog.IsModalRunning());
            EXPECT_EQ(nullptr, dialog.GetDependencies());

            // Two entries fewer fit again (9901 bytes).
            ::SendMessageA(Chosen(dialog), LB_DELETESTRING, 0, 0);
            ::SendMessageA(Chosen(dialog), LB_DELETESTRING, 0, 0);
            harness::Click(dialog, IDOK);
            EXPECT_FALSE(dialog.IsModalRunning());
        },
        &handedOver);
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_NE(std::string::npos, messages.Shown()[0].text.find("10000 bytes")) << messages.Shown()[0].text;
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[0].style);
    ASSERT_TRUE(handedOver);
    EXPECT_EQ(99u * 100u + 1u, list.size());
    EXPECT_EQ(0u, list.find("102" + std::string(96, 'x') + '\0'));
}

// The template as resource 133 holds it: a plain template, every control in tab order.
struct TemplateControl {
    int id;
    std::string className;
    std::string text;
    short x, y, cx, cy;
    DWORD style;
};

TEST(DependenciesTemplateTest, Template133IsExactlyAsDesigned)
{
    const harness::DialogTemplate dialog = harness::ReadDialogTemplate(IDD_DEPENDENCIES);
    ASSERT_TRUE(dialog.found);
    ASSERT_FALSE(dialog.extended) << "a plain template, not an extended one";
    EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT), dialog.style);
    EXPECT_EQ(0u, dialog.exStyle);
    EXPECT_EQ(0, dialog.x);
    EXPECT_EQ(0, dialog.y);
    EXPECT_EQ(305, dialog.cx);
    EXPECT_EQ(158, dialog.cy);
    EXPECT_EQ("", dialog.menu);
    EXPECT_EQ("", dialog.windowClass);
    EXPECT_EQ("Dependencies", dialog.title);
    EXPECT_EQ(8, dialog.pointSize);
    EXPECT_EQ("MS Sans Serif", dialog.font);

    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD list =
        LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | WS_TABSTOP | child;
    const std::vector<TemplateControl> expected = {
        {IDOK, "BUTTON", "OK", 7, 137, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | child},
        {IDCANCEL, "BUTTON", "Cancel", 65, 137, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | child},
        {IDC_DEPENDENCY_LIST, "LISTBOX", "", 173, 17, 125, 78, list},
        {IDC_GROUP_LIST, "LISTBOX", "", 7, 17, 125, 78, list},
        {-1, "STATIC", "Service Groups", 7, 7, 50, 8, SS_LEFT | WS_GROUP | child},
        {-1, "STATIC", "Dependency List", 174, 7, 54, 8, SS_LEFT | WS_GROUP | child},
        {IDC_ADD_GROUPS, "BUTTON", ">>>", 139, 31, 28, 15, BS_PUSHBUTTON | WS_TABSTOP | child},
        {IDC_REMOVE_DEPENDENCIES, "BUTTON", "<<<", 139, 54, 28, 15, BS_PUSHBUTTON | WS_TABSTOP | child},
        {IDC_SERVICES, "COMBOBOX", "", 7, 109, 127, 50, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP | child},
        {-1, "STATIC", "Services", 7, 100, 28, 8, SS_LEFT | WS_GROUP | child},
        {IDC_ADD_SERVICE, "BUTTON", "Add Service to dependency list", 141, 108, 109, 14,
         BS_PUSHBUTTON | WS_TABSTOP | child},
    };
    ASSERT_EQ(expected.size(), dialog.controls.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TemplateControl& want = expected[i];
        const harness::TemplateControl& got = dialog.controls[i];
        SCOPED_TRACE(want.text + " #" + std::to_string(want.id));
        EXPECT_EQ(want.id, got.id);
        EXPECT_EQ(want.className, got.className);
        EXPECT_EQ(want.text, got.text);
        EXPECT_EQ(want.style, got.style);
        EXPECT_EQ(0u, got.exStyle);
        EXPECT_EQ(want.x, got.x);
        EXPECT_EQ(want.y, got.y);
        EXPECT_EQ(want.cx, got.cx);
        EXPECT_EQ(want.cy, got.cy);
    }
}

} // namespace
