#include <string>
#include <vector>

#include "framework/WaitCursor.h"
#include "integration/Harness.h"
#include "integration/WindowRunner.h"
#include "platform/Scm.h"

namespace
{

const char kInstalled[] = "New service registered. Installation completed successfuly";
const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

// Notes, for every message shown, how many wait cursors were alive.
class WaitCursorProbe
{
  public:
    WaitCursorProbe()
    {
        m_previous = SetMessageBoxHandler([this](const CString& text, UINT style) {
            counts.push_back(CWaitCursor::ActiveCount());
            return m_previous(text, style);
        });
    }
    ~WaitCursorProbe() { SetMessageBoxHandler(std::move(m_previous)); }
    std::vector<int> counts;

  private:
    MessageBoxHandler m_previous;
};

class InstallCommandsTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        for (const std::string& name : created)
            support::DeleteService(name);
        harness::PlatformTest::TearDown();
    }

    std::string NewName(const char* prefix)
    {
        created.push_back(support::UniqueName(prefix));
        return created.back();
    }

    harness::Form ServiceForm(const std::string& name)
    {
        harness::Form form;
        form.name = name;
        form.displayName = name + " display";
        form.path = kSvchost;
        return form;
    }

    // Runs one command on a freshly opened main window and checks that it left
    // no handle, no field and no wait cursor behind.
    template <class Command> void RunCommand(const harness::Form& form, Command command)
    {
        runner.RunMainWindow([&](CInstallerDlg& dialog) {
            harness::FillForm(dialog, form);
            messages.Clear();
            probe.counts.clear();
            platform::ResetCallLog();
            beforeCommand();
            (dialog.*command)();
            EXPECT_EQ(nullptr, dialog.m_hSCManager);
            EXPECT_EQ(nullptr, dialog.m_hService);
            EXPECT_EQ(0, platform::OpenScHandleCount());
            EXPECT_EQ(0, platform::OpenRegKeyCount());
            EXPECT_EQ(0, CWaitCursor::ActiveCount());
            afterCommand(dialog);
        });
    }
    void Install(const harness::Form& form) { RunCommand(form, &CInstallerDlg::OnInstall); }
    void Uninstall(const harness::Form& form) { RunCommand(form, &CInstallerDlg::OnUninstall); }

    void ExpectOneMessage(const std::string& text, UINT style)
    {
        ASSERT_EQ(1u, messages.Shown().size());
        EXPECT_EQ(text, messages.Shown()[0].text);
        EXPECT_EQ(style, messages.Shown()[0].style);
    }

    bool ServiceExists(const std::string& name)
    {
        DWORD type = 0;
        return support::ReadDword(name, "Type", type);
    }

    std::vector<std::string> created;
    harness::WindowRunner runner;
    WaitCursorProbe probe;
    // Run on the open window right before and right after the command.
    std::function<void()> beforeCommand = [] {};
    std::function<void(CInstallerDlg&)> afterCommand = [](CInstallerDlg&) {};
};

struct Row {
    const char* what;
    int typeIndex;
    bool interactive;
    int startIndex;
    int errorIndex;
    DWORD type;
    DWORD start;
    DWORD error;
    bool listed; // offered by the refreshed name box
};

TEST_F(InstallCommandsTest, InstallsWithEveryAttributeOfTheForm)
{
    const Row rows[] = {
        {"default form", 0, false, 3, 0, 0x10, 3, 0, true},
        {"shared, automatic, normal", 1, false, 4, 1, 0x20, 2, 1, true},
        {"interactive, disabled", 0, true, 2, 1, 0x110, 4, 1, false},
        {"shared interactive, manual", 1, true, 3, 0, 0x120, 3, 0, true},
        {"driver at system start", 2, false, 1, 1, 0x1, 1, 1, false},
        {"file system driver at boot", 3, false, 0, 0, 0x2, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        harness::Form form = ServiceForm(NewName("KvInst"));
        form.typeIndex = row.typeIndex;
        form.interactive = row.interactive;
        form.startIndex = row.startIndex;
        form.errorIndex = row.errorIndex;
        if (row.type < 0x10)
            form.path = "C:\\windows\\system32\\drivers\\null.sys";
        afterCommand = [&](CInstallerDlg& dialog) {
            // The name box shows the new name when it lists it, else nothing.
            const HWND nameBox = ::GetDlgItem(dialog.m_hWnd, IDC_SERVICE_NAME);
            char text[256] = {};
            ::GetWindowTextA(nameBox, text, sizeof(text));
            EXPECT_EQ(row.listed ? form.name : std::string(), text);
            EXPECT_EQ(row.listed, ::SendMessageA(nameBox, CB_GETCURSEL, 0, 0) != CB_ERR);
            EXPECT_EQ(form.name, dialog.m_strServiceName.str()) << "the field keeps the name";
        };
        Install(form);

        ExpectOneMessage(kInstalled, MB_ICONINFORMATION);
        EXPECT_EQ(std::vector<int>{1}, probe.counts) << "wait cursor while the command runs";
        DWORD type = 0, start = 0, error = 0;
        ASSERT_TRUE(support::ReadDword(form.name, "Type", type));
        ASSERT_TRUE(support::ReadDword(form.name, "Start", start));
        ASSERT_TRUE(support::ReadDword(form.name, "ErrorControl", error));
        EXPECT_EQ(row.type, type);
        EXPECT_EQ(row.start, start);
        EXPECT_EQ(row.error, error);
        std::string imagePath, displayName;
        ASSERT_TRUE(support::ReadString(form.name, "ImagePath", imagePath));
        ASSERT_TRUE(support::ReadString(form.name, "DisplayName", displayName));
        EXPECT_EQ(form.path, imagePath);
        EXPECT_EQ(form.displayName, displayName);
        EXPECT_TRUE(support::ReadMultiString(form.name, "DependOnService").empty());
        EXPECT_TRUE(support::ReadMultiString(form.name, "DependOnGroup").empty());
        EXPECT_EQ(0, runner.DependenciesWindowsShown()) << "not dependent: the window is never shown";
    }
}

TEST_F(InstallCommandsTest, InteractiveDriverGoesToTheScmUnchangedAndItsAnswerIsReported)
{
    harness::Form form = ServiceForm(NewName("KvInst"));
    form.typeIndex = 2;
    form.interactive = true;
    form.path = "C:\\windows\\system32\\drivers\\null.sys";
    Install(form);

    ASSERT_EQ(1u, messages.Shown().size());
    DWORD type = 0;
    if (support::ReadDword(form.name, "Type", type)) {
        EXPECT_EQ(kInstalled, messages.Shown()[0].text);
        EXPECT_EQ(0x101u, type);
    } else {
        EXPECT_EQ("Error while creating the service.\rError type:\r\tNot known.", messages.Shown()[0].text);
    }
}

TEST_F(InstallCommandsTest, AnUnquotedPathWithBlanksNamingAFileGoesQuoted)
{
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + support::UniqueName("Korvald dir");
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const std::string file = folder + "\\my service.exe";
    ASSERT_TRUE(::CopyFileA(kSvchost, file.c_str(), FALSE));

    harness::Form quoted = ServiceForm(NewName("KvQuote"));
    quoted.path = file;
    Install(quoted);
    harness::Form withArguments = ServiceForm(NewName("KvQuote"));
    withArguments.path = file + " -k run";
    Install(withArguments);
    harness::Form driver = ServiceForm(NewName("KvQuote"));
    driver.typeIndex = 2;
    driver.path = file;
    Install(driver);

    std::string imagePath;
    ASSERT_TRUE(support::ReadString(quoted.name, "ImagePath", imagePath));
    EXPECT_EQ("\"" + file + "\"", imagePath);
    ASSERT_TRUE(support::ReadString(withArguments.name, "ImagePath", imagePath));
    EXPECT_EQ("\"" + file + "\" -k run", imagePath) << "the arguments stay after the closing quote";
    ASSERT_TRUE(support::ReadString(driver.name, "ImagePath", imagePath));
    EXPECT_EQ(file, imagePath);

    ::DeleteFileA(file.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

TEST_F(InstallCommandsTest, DependentButCancelledOrEmptyGivesNoDependencies)
{
    harness::Form cancelled = ServiceForm(NewName("KvDep"));
    cancelled.dependent = true;
    runner.OnDependencies([](CDependenciesDlg& dialog) {
        ::SetDlgItemTextA(dialog.m_hWnd, IDC_SERVICES, "RpcSs");
        harness::Click(dialog, IDC_ADD_SERVICE);
        harness::Click(dialog, IDCANCEL);
    });
    Install(cancelled);
    ExpectOneMessage(kInstalled, MB_ICONINFORMATION);

    harness::Form empty = ServiceForm(NewName("KvDep"));
    empty.dependent = true;
    runner.OnDependencies([](CDependenciesDlg& dialog) {
        harness::Click(dialog, IDOK); // stays open on an empty list
        EXPECT_TRUE(dialog.IsModalRunning());
        harness::Click(dialog, IDCANCEL);
    });
    Install(empty);

    EXPECT_EQ(2, runner.DependenciesWindowsShown());
    for (const std::string& name : {cancelled.name, empty.name}) {
        EXPECT_TRUE(ServiceExists(name)) << name;
        EXPECT_TRUE(support::ReadMultiString(name, "DependOnService").empty()) << name;
        EXPECT_TRUE(support::ReadMultiString(name, "DependOnGroup").empty()) << name;
    }
}

TEST_F(InstallCommandsTest, ChosenGroupsAndServicesBecomeTheServicesDependencies)
{
    const std::string dependency1 = NewName("KvDepOn");
    const std::string dependency2 = NewName("KvDepOn");
    ASSERT_TRUE(support::CreateService(dependency1, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    ASSERT_TRUE(support::CreateService(dependency2, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));

    harness::Form form = ServiceForm(NewName("KvDep"));
    form.dependent = true;
    runner.OnDependencies([&](CDependenciesDlg& dialog) {
        const HWND groups = ::GetDlgItem(dialog.m_hWnd, IDC_GROUP_LIST);
        ASSERT_TRUE(harness::SelectListEntry(groups, "TDI"));
        harness::Click(dialog, IDC_ADD_GROUPS);
        // One service picked from the box, one typed.
        const HWND services = ::GetDlgItem(dialog.m_hWnd, IDC_SERVICES);
        const LRESULT index = ::SendMessageA(services, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(dependency1.c_str()));
        ASSERT_NE(CB_ERR, index);
        ::SendMessageA(services, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        harness::Click(dialog, IDC_ADD_SERVICE);
        ::SetWindowTextA(services, dependency2.c_str());
        harness::Click(dialog, IDC_ADD_SERVICE);
        harness::Click(dialog, IDOK);
    });
    Install(form);

    ExpectOneMessage(kInstalled, MB_ICONINFORMATION);
    EXPECT_EQ((std::vector<std::string>{dependency1, dependency2}),
              support::ReadMultiString(form.name, "DependOnService"));
    EXPECT_EQ(std::vector<std::string>{"TDI"}, support::ReadMultiString(form.name, "DependOnGroup"));
}

TEST_F(InstallCommandsTest, CreationFailuresGiveTheirMessagesAndTouchNoNameBox)
{
    const std::string existing = NewName("KvExist");
    ASSERT_TRUE(support::CreateService(existing, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost, nullptr,
                                       "Korvald display in use"));
    struct Case {
        const char* what;
        std::string name;
        std::string displayName;
        const char* message;
    };
    const Case cases[] = {
        {"existing name", existing, "another display", "Service already exists."},
        {"backslash in the name", NewName("Kv\\Slash"), "slash display", "Invalid service name."},
        {"display name in use", NewName("KvDisp"), "Korvald display in use", "The display name is already in use."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::Form form = ServiceForm(c.name);
        form.displayName = c.displayName;
        std::vector<std::string> boxBefore;
        runner.RunMainWindow([&](CInstallerDlg& dialog) {
            harness::FillForm(dialog, form);
            boxBefore = harness::ComboItems(::GetDlgItem(dialog.m_hWnd, IDC_SERVICE_NAME));
            messages.Clear();
            dialog.OnInstall();
            EXPECT_EQ(boxBefore, harness::ComboItems(::GetDlgItem(dialog.m_hWnd, IDC_SERVICE_NAME)));
            char text[256] = {};
            ::GetDlgItemTextA(dialog.m_hWnd, IDC_SERVICE_NAME, text, sizeof(text));
            EXPECT_EQ(c.name, text);
            EXPECT_EQ(nullptr, dialog.m_hSCManager);
            EXPECT_EQ(nullptr, dialog.m_hService);
            EXPECT_EQ(0, platform::OpenScHandleCount());
        });
        ExpectOneMessage(std::string("Error while creating the service.\rError type:\r\t") + c.message, MB_ICONSTOP);
    }
}

TEST_F(InstallCommandsTest, ScmThatCannotBeOpenedEndsTheCommandBeforeTheDependenciesWindow)
{
    harness::Form form = ServiceForm(NewName("KvNoScm"));
    form.dependent = true;
    runner.RunMainWindow([&](CInstallerDlg& dialog) {
        harness::FillForm(dialog, form);
        messages.Clear();
        platform::InjectFault(platform::Call::OpenSCManager, 1, ERROR_ACCESS_DENIED);
        dialog.OnInstall();
        platform::InjectFault(platform::Call::OpenSCManager, 1, ERROR_ACCESS_DENIED);
        dialog.OnUninstall();
        EXPECT_EQ(nullptr, dialog.m_hSCManager);
        EXPECT_EQ(0, CWaitCursor::ActiveCount());
    });
    EXPECT_EQ(0, runner.DependenciesWindowsShown());
    EXPECT_FALSE(ServiceExists(form.name));
    ASSERT_EQ(3u, messages.Shown().size());
    EXPECT_EQ("Error while opening Service Control Manager.", messages.Shown()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[0].style);
    EXPECT_EQ("Do you really want to delete the specified service?", messages.Shown()[1].text);
    EXPECT_EQ("Error while opening Service Control Manager.", messages.Shown()[2].text);
}

TEST_F(InstallCommandsTest, UninstallAnsweredNoDoesNothing)
{
    const std::string name = NewName("KvKeep");
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    beforeCommand = [&] { messages.Answer(IDNO); };
    afterCommand = [&](CInstallerDlg&) { EXPECT_TRUE(platform::CallLog().empty()); };
    Uninstall(ServiceForm(name));
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ("Do you really want to delete the specified service?", messages.Shown()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION | MB_YESNO), messages.Shown()[0].style);
    EXPECT_EQ(std::vector<int>{0}, probe.counts) << "no wait cursor before the answer";
    EXPECT_TRUE(ServiceExists(name));
}

TEST_F(InstallCommandsTest, UninstallOfANameNoServiceBears)
{
    harness::Form form = ServiceForm(NewName("KvNone"));
    Uninstall(form);
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ("Error while deleting the service.\rError type:\r\tService does not exist.", messages.Shown()[1].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[1].style);
    const std::vector<platform::Call> expected = {platform::Call::OpenSCManager, platform::Call::OpenService,
                                                  platform::Call::CloseServiceHandle};
    EXPECT_EQ(expected, platform::CallLog());
}

TEST_F(InstallCommandsTest, UninstallMarksForDeletionAndASecondOneIsToldItAlreadyIs)
{
    const std::string name = NewName("KvDel");
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    // Another handle on the service keeps it in the database once marked.
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE holder = ::OpenServiceA(scm, name.c_str(), SERVICE_QUERY_STATUS);
    ASSERT_NE(nullptr, holder);

    afterCommand = [&](CInstallerDlg& dialog) {
        char text[256] = {};
        ::GetDlgItemTextA(dialog.m_hWnd, IDC_SERVICE_NAME, text, sizeof(text));
        EXPECT_EQ(name, text) << "the name stays in the name box";
    };
    Uninstall(ServiceForm(name));
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ("The service has been marked for deletion.\rYou will have to restart the system for complete\r"
              "uninstall.",
              messages.Shown()[1].text);
    EXPECT_EQ(0u, messages.Shown()[1].style);
    EXPECT_EQ((std::vector<int>{0, 1}), probe.counts);

    Uninstall(ServiceForm(name));
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ("Error while deleting the service.\rError type:\r\tThe specified service has already been marked "
              "for deletion.",
              messages.Shown()[1].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[1].style);

    ::CloseServiceHandle(holder);
    ::CloseServiceHandle(scm);
}

TEST_F(InstallCommandsTest, RefusedOpeningAndDeletionAreReportedAndCloseEverything)
{
    const std::string name = NewName("KvRefuse");
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    struct Case {
        platform::Call call;
        DWORD error;
        const char* message;
    };
    const Case cases[] = {
        {platform::Call::OpenService, ERROR_ACCESS_DENIED,
         "Error while deleting the service.\rError type:\r\tAccess is denied."},
        {platform::Call::OpenService, ERROR_INVALID_NAME,
         "Error while deleting the service.\rError type:\r\tInvalid service name."},
        {platform::Call::OpenService, ERROR_INVALID_HANDLE,
         "Error deleting opening the service.\rError type:\r\tNot known."},
        {platform::Call::DeleteService, ERROR_ACCESS_DENIED,
         "Error while deleting the service.\rError type:\r\tAccess is denied."},
        {platform::Call::DeleteService, ERROR_INVALID_HANDLE,
         "Error while deleting the service.\rError type:\r\tNot known."},
        {platform::Call::CreateService, ERROR_ACCESS_DENIED,
         "Error while creating the service.\rError type:\r\tAccess is denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        beforeCommand = [&] { platform::InjectFault(c.call, 1, c.error); };
        if (c.call == platform::Call::CreateService)
            Install(ServiceForm(NewName("KvRefuse")));
        else
            Uninstall(ServiceForm(name));
        ASSERT_FALSE(messages.Shown().empty());
        EXPECT_EQ(c.message, messages.Shown().back().text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown().back().style);
        platform::ClearFaults();
    }
    EXPECT_TRUE(ServiceExists(name));
}

} // namespace
