// What a user can type that the program must survive: each row says what the
// user sees and what the SCM and the registry hold afterwards. The texts go to
// the SCM as typed, so where the answer is the SCM's, the row holds what Wine's
// service manager answers (and says so where Windows answers otherwise).
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "about/HyperLink.h"
#include "control/ServiceControlDlg.h"
#include "dependencies/DependenciesDlg.h"
#include "support/LinkHandler.h"
#include "support/TestService.h"
#include "services/commands/InstallMessages.h"
#include "installer/InstallerDlg.h"
#include "integration/Controls.h"
#include "integration/Harness.h"
#include "integration/WindowRunner.h"

namespace
{

using harness::Click;
using harness::FormOnlyInstallerDlg;

using support::TestService;

const char kInstalled[] = "New service registered. Installation completed successfuly";
const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";
const char kGroupOrderKey[] = "System\\CurrentControlSet\\Control\\ServiceGroupOrder";
const UINT kStop = MB_ICONSTOP;

bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// Subkeys of the Services key: a refused creation must not leave one behind.
std::vector<std::string> ServiceKeys()
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, support::kServicesKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char name[512];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof(name);
        if (::RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    ::RegCloseKey(key);
    std::sort(names.begin(), names.end());
    return names;
}

// The type the SCM holds for the service, 0 when it has none of that name.
DWORD ScmServiceType(const std::string& name)
{
    DWORD type = 0;
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return 0;
    if (SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_QUERY_CONFIG)) {
        std::vector<BYTE> buffer(8192);
        DWORD needed = 0;
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
        if (::QueryServiceConfigA(service, config, static_cast<DWORD>(buffer.size()), &needed))
            type = config->dwServiceType;
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
    return type;
}

class BadInputTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        CDialog::SetModalHook(nullptr);
        for (const std::string& name : made)
            support::DeleteService(name);
        harness::PlatformTest::TearDown();
    }

    // Runs the install command on the form; `dependencies` drives the
    // dependencies window when the form is dependent.
    void Install(const harness::Form& form, const std::function<void(CDependenciesDlg&)>& dependencies = nullptr)
    {
        made.push_back(form.name);
        messages.Clear();
        CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
            if (!starting)
                return;
            if (auto* deps = dynamic_cast<CDependenciesDlg*>(&dialog)) {
                if (dependencies)
                    dependencies(*deps);
                if (deps->IsModalRunning())
                    deps->EndDialog(IDCANCEL);
                return;
            }
            auto* main = dynamic_cast<CInstallerDlg*>(&dialog);
            ASSERT_NE(nullptr, main);
            harness::FillForm(*main, form);
            main->OnInstall();
            EXPECT_EQ(nullptr, main->m_hSCManager);
            EXPECT_EQ(nullptr, main->m_hService);
            EXPECT_TRUE(main->IsModalRunning());
            fieldName = main->m_strServiceName.str();
            main->EndDialog(IDOK);
        });
        FormOnlyInstallerDlg dialog;
        dialog.DoModal();
        CDialog::SetModalHook(nullptr);
    }

    std::string Shown() const
    {
        std::string all;
        for (const harness::ShownMessage& m : messages.Shown())
            all += m.text + " /" + std::to_string(m.style) + "\n";
        return all;
    }

    std::string Creation(DWORD code) const { return std::string(commands::CreationErrorText(code)) + " /16\n"; }
    std::string Installed() const { return std::string(kInstalled) + " /64\n"; }

    harness::Form FormFor(const std::string& name)
    {
        harness::Form form;
        form.name = name;
        form.displayName = name;
        form.path = kSvchost;
        return form;
    }

    std::vector<std::string> made;
    std::string fieldName;
};

// ---- Service names ----

TEST_F(BadInputTest, ServiceNames)
{
    const std::string base = support::UniqueName("KvBad");
    const std::string existing = support::UniqueName("KvCase");
    ASSERT_TRUE(support::CreateService(existing, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    made.push_back(existing);
    std::string upper = existing;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(toupper(c)); });

    struct Row {
        const char* what;
        std::string name;
        DWORD refusedWith; // 0: created
    };
    const Row rows[] = {
        {"empty", "", ERROR_INVALID_NAME},
        {"backslash", base + "\\sub", ERROR_INVALID_NAME},
        {"slash", base + "/sub", ERROR_INVALID_NAME},
        // The longest name the SCM takes. Its registry key cannot be opened by
        // that name (key names end at 255), so the SCM is asked instead.
        {"256 characters", base + std::string(256 - base.size(), 'n'), 0},
        // Windows refuses longer names with ERROR_INVALID_NAME; Wine with
        // ERROR_GEN_FAILURE, which the table does not name.
        {"257 characters", base + std::string(257 - base.size(), 'n'), ERROR_GEN_FAILURE},
        {"300 characters", base + std::string(300 - base.size(), 'n'), ERROR_GEN_FAILURE},
        // Bytes of the ANSI code page go to the SCM as their characters.
        {"non-ASCII bytes", base + "\xE9\xE8\xFC", 0},
        {"an existing name in other case", upper, ERROR_SERVICE_EXISTS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<std::string> keysBefore = ServiceKeys();
        Install(FormFor(row.name));
        EXPECT_EQ(row.name, fieldName) << "the form reads the whole name";
        if (row.refusedWith) {
            EXPECT_EQ(Creation(row.refusedWith), Shown());
            EXPECT_EQ(keysBefore, ServiceKeys()) << "a refused name leaves no key behind";
        } else {
            EXPECT_EQ(Installed(), Shown());
            EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS), ScmServiceType(row.name));
        }
    }
    EXPECT_FALSE(KeyExists(support::ServiceKeyPath(base))) << "no key for the part before a separator";
}

// ---- Display names and paths ----

TEST_F(BadInputTest, DisplayNamesAndPaths)
{
    const std::string taken = support::UniqueName("KvTaken");
    ASSERT_TRUE(support::CreateService(taken, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost, nullptr,
                                       "Kv display in use"));
    made.push_back(taken);

    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + support::UniqueName("Kv bad input");
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const std::string blankFile = folder + "\\a service.exe";
    ASSERT_TRUE(::CopyFileA(kSvchost, blankFile.c_str(), FALSE));

    struct Row {
        const char* what;
        std::string display;
        std::string path;
        DWORD refusedWith;
        std::string imagePath; // held afterwards
        std::string displayHeld;
    };
    const std::string own = "(its own name)";
    const Row rows[] = {
        // Wine keeps an empty display name as it is; a second service with an
        // empty one is then refused as a display name in use (1078).
        {"empty display name", "", kSvchost, 0, kSvchost, ""},
        {"empty display name again", "", kSvchost, ERROR_DUPLICATE_SERVICE_NAME, "", ""},
        {"display name in use", "Kv display in use", kSvchost, ERROR_DUPLICATE_SERVICE_NAME, "", ""},
        // Windows refuses an empty path with the same code ("Not known.").
        {"empty path", own, "", ERROR_INVALID_PARAMETER, "", ""},
        {"relative path", own, "svc.exe", 0, "svc.exe", own},
        {"blanks, no such file", own, "C:\\Kv no such dir\\my svc.exe", 0, "C:\\Kv no such dir\\my svc.exe", own},
        {"blanks, naming a file", own, blankFile, 0, "\"" + blankFile + "\"", own},
        {"with arguments", own, std::string(kSvchost) + " -k netsvcs", 0, std::string(kSvchost) + " -k netsvcs", own},
        {"already quoted", own, "\"" + blankFile + "\" -x", 0, "\"" + blankFile + "\" -x", own},
        // Taken as typed; starting it is what fails (see below).
        {"pointing at nothing", own, "C:\\nowhere\\missing.exe", 0, "C:\\nowhere\\missing.exe", own},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<std::string> keysBefore = ServiceKeys();
        harness::Form form = FormFor(support::UniqueName("KvPath"));
        form.displayName = row.display == own ? form.name : row.display;
        form.path = row.path;
        Install(form);
        if (row.refusedWith) {
            EXPECT_EQ(Creation(row.refusedWith), Shown());
            EXPECT_EQ(keysBefore, ServiceKeys());
            continue;
        }
        EXPECT_EQ(Installed(), Shown());
        std::string held;
        EXPECT_TRUE(support::ReadString(form.name, "ImagePath", held));
        EXPECT_EQ(row.imagePath, held);
        EXPECT_TRUE(support::ReadString(form.name, "DisplayName", held));
        EXPECT_EQ(row.displayHeld == own ? form.name : row.displayHeld, held);
    }
    ::DeleteFileA(blankFile.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

// ---- Dependency lists ----

// Fills the dependency list with entries that take `bytes` bytes as a list
// (names of 99 characters, 100 bytes each with their NUL, one shorter name for
// the rest, and the closing NUL) and presses OK.
std::function<void(CDependenciesDlg&)> ChooseEntries(size_t bytes, bool* stayedOpen, size_t* listed)
{
    return [=](CDependenciesDlg& dialog) {
        const HWND list = ::GetDlgItem(dialog.m_hWnd, IDC_DEPENDENCY_LIST);
        size_t left = bytes - 1;
        for (int i = 0; left > 0; ++i) {
            const size_t length = std::min<size_t>(left, 100) - 1;
            std::string entry = "Kv" + std::to_string(10000 + i);
            entry += std::string(length - entry.size(), 'd');
            ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            left -= length + 1;
        }
        *listed = static_cast<size_t>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
        Click(dialog.m_hWnd, IDOK);
        *stayedOpen = dialog.IsModalRunning();
    };
}

TEST_F(BadInputTest, DependencyListsAroundTheirLimit)
{
    const char kTooLong[] = "The dependency list is too long.\rAll names together, each with its ending NUL, "
                            "must fit in 10000 bytes. /16\n";
    struct Row {
        size_t bytes;
        size_t entries;
        bool handedOver;
    };
    const Row rows[] = {{9999, 100, true}, {10000, 100, true}, {10001, 100, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bytes) + " bytes");
        bool stayedOpen = false;
        size_t listed = 0;
        harness::Form form = FormFor(support::UniqueName("KvDeps"));
        form.dependent = true;
        Install(form, ChooseEntries(row.bytes, &stayedOpen, &listed));
        EXPECT_EQ(row.entries, listed);
        const std::vector<std::string> held = support::ReadMultiString(form.name, "DependOnService");
        if (row.handedOver) {
            EXPECT_FALSE(stayedOpen);
            EXPECT_EQ(Installed(), Shown());
            EXPECT_EQ(row.entries, held.size());
        } else {
            // Refused at OK; the window then ended by Cancel: created without dependencies.
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(kTooLong + Installed(), Shown());
            EXPECT_TRUE(held.empty());
        }
    }
}

TEST_F(BadInputTest, MoreThan199SelectedGroupsAllBecomeDependencies)
{
    harness::Form form = FormFor(support::UniqueName("KvMany"));
    form.dependent = true;
    std::vector<std::string> groups;
    for (int i = 0; i < 250; ++i)
        groups.push_back("KvG" + std::to_string(1000 + i));
    Install(form, [&](CDependenciesDlg& dialog) {
        const HWND list = ::GetDlgItem(dialog.m_hWnd, IDC_GROUP_LIST);
        ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& group : groups)
            ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group.c_str()));
        ::SendMessageA(list, LB_SETSEL, TRUE, -1);
        Click(dialog.m_hWnd, IDC_ADD_GROUPS);
        Click(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(Installed(), Shown());
    EXPECT_EQ(groups, support::ReadMultiString(form.name, "DependOnGroup"));
}

// ---- ServiceGroupOrder values ----

// Values set on the group key for the test, removed again (with the key, when
// the test made it) at the end.
class GroupKey
{
  public:
    GroupKey()
    {
        DWORD disposition = 0;
        EXPECT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGroupOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                   nullptr, &m_key, &disposition));
        m_created = disposition == REG_CREATED_NEW_KEY;
    }
    ~GroupKey()
    {
        for (const std::string& name : m_names)
            ::RegDeleteValueA(m_key, name.c_str());
        ::RegCloseKey(m_key);
        if (m_created)
            ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGroupOrderKey);
    }
    void Set(const std::string& name, DWORD type, const std::string& data)
    {
        m_names.push_back(name);
        EXPECT_EQ(ERROR_SUCCESS,
                  ::RegSetValueExA(m_key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size())));
    }

  private:
    HKEY m_key = nullptr;
    bool m_created = false;
    std::vector<std::string> m_names;
};

TEST_F(BadInputTest, GroupOrderValuesTheBuffersCannotHold)
{
    const std::string tag = support::UniqueName("KvGrp");
    struct Row {
        const char* what;
        std::string valueName;
        DWORD type;
        std::string data;
        std::vector<std::string> shown; // of this row's groups
    };
    const std::string nul(1, '\0');
    const Row rows[] = {
        {"binary data without a NUL", tag + "a", REG_BINARY, tag + "NoNul", {}},
        {"binary data, last name without a NUL", tag + "b", REG_BINARY, tag + "B1" + nul + tag + "B2", {tag + "B1"}},
        // The ANSI read of a string value gives its NUL back even when the data had none.
        {"string without a NUL", tag + "c", REG_SZ, tag + "Sz", {tag + "Sz"}},
        {"298-character name",
         tag + std::string(298 - tag.size(), 'n'),
         REG_MULTI_SZ,
         tag + "N298" + nul + nul,
         {tag + "N298"}},
        {"299-character name", tag + std::string(299 - tag.size(), 'm'), REG_MULTI_SZ, tag + "N299" + nul + nul, {}},
        {"300-character name", tag + std::string(300 - tag.size(), 'o'), REG_MULTI_SZ, tag + "N300" + nul + nul, {}},
        // The long run is no group name: Wine's list box crashed on it.
        {"10000 bytes of data",
         tag + "d",
         REG_BINARY,
         tag + "D10k" + nul + std::string(10000 - tag.size() - 6, 'x') + nul,
         {tag + "D10k"}},
        {"names of 256 and 257 characters",
         tag + "f",
         REG_MULTI_SZ,
         tag + std::string(256 - tag.size(), 'L') + nul + tag + std::string(257 - tag.size(), 'M') + nul + nul,
         {tag + std::string(256 - tag.size(), 'L')}},
        {"20000 bytes of data",
         tag + "e",
         REG_MULTI_SZ,
         tag + "D20k" + nul + std::string(20000 - tag.size() - 7, 'y') + nul + nul,
         {}},
    };
    GroupKey key;
    for (const Row& row : rows)
        key.Set(row.valueName, row.type, row.data);

    std::vector<std::string> groups;
    harness::WindowRunner runner;
    runner.OnDependencies([&](CDependenciesDlg& dialog) {
        groups = harness::ListItems(::GetDlgItem(dialog.m_hWnd, IDC_GROUP_LIST));
        dialog.EndDialog(IDCANCEL);
    });
    CDependenciesDlg dialog;
    runner.RunDependenciesWindow(dialog);

    EXPECT_TRUE(messages.Shown().empty());
    // Exactly the groups the rows expect, no piece of a value cut short.
    std::vector<std::string> expectedAll;
    for (const Row& row : rows)
        expectedAll.insert(expectedAll.end(), row.shown.begin(), row.shown.end());
    std::sort(expectedAll.begin(), expectedAll.end());
    std::vector<std::string> ours;
    for (const std::string& group : groups)
        if (group.compare(0, tag.size(), tag) == 0)
            ours.push_back(group);
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(expectedAll, ours);
    for (const std::string& group : groups)
        EXPECT_LE(group.size(), 256u);
}

// ---- Start parameters ----

TEST_F(BadInputTest, StartParametersGoAsOneArgumentWhateverTheyHold)
{
    struct Row {
        const char* what;
        std::string box;
    };
    const Row rows[] = {
        {"quotes", "say \"hello there\" 'x'"},
        {"64 KiB", std::string(64 * 1024, 'p')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestService service(support::BinDir(), support::UniqueName("KvArgs"));
        ASSERT_TRUE(service.installed());
        std::string afterTick;
        harness::RunControlCommand(service.name(), "Args", [&](CDialog& dialog) {
            const HWND dlg = dialog.m_hWnd;
            ::SendDlgItemMessageA(dlg, IDC_START_PARAMS, EM_LIMITTEXT, 0, 0);
            ::SetDlgItemTextA(dlg, IDC_START_PARAMS, row.box.c_str());
            Click(dlg, IDC_START);
            ::SendMessageA(dlg, WM_TIMER, CServiceControlDlg::kRefreshTimer, 0);
            afterTick = static_cast<CServiceControlDlg&>(dialog).m_strStartParams.str();
            Click(dlg, IDOK);
        });

        EXPECT_TRUE(messages.Shown().empty());
        EXPECT_EQ(std::vector<std::string>{row.box}, platform::LastStartArguments());
        EXPECT_EQ(row.box, afterTick) << "a tick keeps the whole text";
        ASSERT_TRUE(service.WaitForState(SERVICE_RUNNING));
        const std::vector<std::string> log = service.Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ("start " + service.name() + " 1", log[0]);
        EXPECT_EQ("arg 1 [" + row.box + "]", log[1]);
        messages.Clear();
    }
}

TEST_F(BadInputTest, StartingAServiceWhoseProgramIsMissingIsReported)
{
    const std::string name = support::UniqueName("KvMissing");
    ASSERT_TRUE(
        support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, "C:\\nowhere\\missing.exe"));
    made.push_back(name);
    bool stillOpen = false;
    harness::RunControlCommand(name, "", [&](CDialog& dialog) {
        Click(dialog.m_hWnd, IDC_START);
        stillOpen = dialog.IsModalRunning();
        Click(dialog.m_hWnd, IDOK);
    });

    EXPECT_TRUE(stillOpen);
    // Wine answers a missing program with ERROR_FILE_NOT_FOUND, which the start
    // table does not name; Windows answers the same way.
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ("Error while controlling the service.\rError type:\r\tNot known.", messages.Shown()[0].text);
    EXPECT_EQ(kStop, messages.Shown()[0].style);
    DWORD start = 0;
    EXPECT_TRUE(support::ReadDword(name, "Start", start)) << "the service stays as it was";
}

// ---- Link targets and .htm open commands ----

// The default value of HKEY_CLASSES_ROOT\.htm, or "(none)".
std::string HtmClass()
{
    char value[1024] = {};
    LONG size = sizeof value;
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, ".htm", value, &size) != ERROR_SUCCESS)
        return "(none)";
    return value;
}

int ShellCode(const std::string& target)
{
    return static_cast<int>(
        reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOW)));
}

TEST_F(BadInputTest, LinkTargetsAndOpenCommandsLongerThanTheirBuffers)
{
    const std::string log = support::FreshLogPath("bad-link");
    // The logger's open command up to its placeholder, the blank before it included.
    const std::string kept = "\"" + support::BinPath("link_logger.exe") + "\" --log=" + log + " ";
    // A working open command of exactly `length` characters: a padding argument
    // fills the room before the quoted placeholder.
    auto commandOf = [&kept](size_t length) { return kept + std::string(length - kept.size() - 5, 'a') + " \"%1\""; };
    const std::string target = "korvaldtest:bad-input";
    // A target that makes the logger's command line exactly `length` characters.
    auto targetFor = [&kept](size_t length) {
        return "korvaldtest:" + std::string(length - kept.size() - 1 - strlen("korvaldtest:"), 't');
    };
    // Wine's ANSI registry calls take key paths of at most 259 characters, so
    // the longest class whose "\\shell\\open\\command" key can be opened has 240.
    const std::string longestClass = "KorvaldTest." + std::string(240 - strlen("KorvaldTest."), 'c');
    const std::string tooLongClass = "KorvaldTest." + std::string(260 - strlen("KorvaldTest."), 'c');

    struct Row {
        const char* what;
        std::string className;
        std::string openCommand; // empty: none
        std::string target;
        std::string ran; // the line the logger logs; empty: nothing may run
    };
    const Row rows[] = {
        // A default value is read into 260 bytes: 259 characters and the NUL.
        {"open command of 259 characters", support::kTestClass, commandOf(259), target,
         commandOf(259).substr(0, 255) + " " + target},
        {"open command of 260 characters", support::kTestClass, commandOf(260), target, ""},
        {"open command of 4096 characters", support::kTestClass, commandOf(4096), target, ""},
        {"class name of 240 characters", longestClass, support::LoggerCommand(log), target, kept + " " + target},
        {"class name of 260 characters", tooLongClass, "", target, ""},
        // What is kept of the command, one blank and the target: at most 519 characters.
        {"command line of 519 characters", support::kTestClass, support::LoggerCommand(log), targetFor(519),
         kept + " " + targetFor(519)},
        {"command line of 520 characters", support::kTestClass, support::LoggerCommand(log), targetFor(520), ""},
    };
    const std::string htmBefore = HtmClass();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ::DeleteFileA(log.c_str());
        messages.Clear();
        const int shell = ShellCode(row.target);
        ASSERT_LE(shell, 32) << "the shell opens the test scheme";
        bool visited = false;
        {
            support::HtmOpenCommand htm(row.openCommand.empty() ? nullptr : row.openCommand.c_str(), row.className);
            HWND host = ::CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 10, 10, 400, 200, nullptr,
                                          nullptr, nullptr, nullptr);
            HWND control = ::CreateWindowExA(0, "STATIC", "link", WS_CHILD | WS_VISIBLE, 20, 30, 300, 40, host,
                                             reinterpret_cast<HMENU>(1025), nullptr, nullptr);
            {
                CHyperLink link;
                ASSERT_TRUE(link.SubclassWindow(control));
                link.SetTarget(row.target.c_str());
                link.FollowLink();
                visited = link.m_bVisited != FALSE;
            }
            ::DestroyWindow(host);
        }
        if (row.ran.empty()) {
            // The shell's own answer, as the user reads it; nothing started.
            ASSERT_EQ(1u, messages.Shown().size());
            EXPECT_EQ(31, shell) << "Wine's shell answers an unknown scheme with SE_ERR_NOASSOC";
            EXPECT_EQ("Can't open link:\n\nThere is no application associated\nwith the given filename extension.",
                      messages.Shown()[0].text);
            EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), messages.Shown()[0].style);
            EXPECT_FALSE(visited);
            EXPECT_TRUE(support::ReadLines(log).empty()) << "nothing was run";
        } else {
            EXPECT_EQ("", Shown());
            EXPECT_TRUE(visited);
            EXPECT_EQ(std::vector<std::string>{row.ran}, support::WaitForLines(log, 1));
        }
        // Nothing of the rows stays in the registry.
        EXPECT_EQ(htmBefore, HtmClass());
        EXPECT_FALSE(support::ClassesKeyExists(row.className));
    }
    ::DeleteFileA(log.c_str());
}

} // namespace
