// The install command's question for a program that never talks to the SCM,
// and the hosted install it leads to, in-process against Wine's SCM.
#include <functional>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "integration/WindowRunner.h"
#include "platform/Scm.h"
#include "platform/Faults.h"
#include "services/hosting/HostCopy.h"
#include "services/hosting/HostEventSource.h"
#include "services/hosting/HostedInstall.h"
#include "services/hosting/HostedSettings.h"
#include "services/commands/InstallMessages.h"
#include "support/Files.h"

namespace
{

const char kInstalled[] = "New service registered. Installation completed successfuly";
const char kQuestionEnd[] = " is not a service program: Windows would end it about 30 seconds after each start."
                            "\r\rYes: install it hosted by Korvald, which runs it as a service."
                            "\rNo: install it as it is.\rCancel: install nothing.";
const UINT kQuestionStyle = MB_YESNOCANCEL | MB_ICONQUESTION;

class HostedInstallTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        for (const std::string& name : created)
            support::DeleteService(name);
        for (const std::string& file : files)
            ::DeleteFileA(file.c_str());
        harness::PlatformTest::TearDown();
    }

    harness::Form NewForm(const std::string& path, int typeIndex = 0)
    {
        created.push_back(support::UniqueName("KvHostInst"));
        harness::Form form;
        form.name = created.back();
        form.displayName = form.name + " display";
        form.path = path;
        form.typeIndex = typeIndex;
        return form;
    }

    // Runs the install command, the question answered with `answer`.
    void Install(
        const harness::Form& form, int answer, const std::function<void()>& beforeCommand = [] {})
    {
        runner.RunMainWindow([&](CInstallerDlg& dialog) {
            harness::FillForm(dialog, form);
            messages.Clear();
            messages.Answer(answer);
            beforeCommand();
            dialog.OnInstall();
            EXPECT_EQ(nullptr, dialog.m_hSCManager);
            EXPECT_EQ(nullptr, dialog.m_hService);
            EXPECT_EQ(0, platform::OpenScHandleCount());
            EXPECT_EQ(0, platform::OpenRegKeyCount());
        });
    }

    bool Exists(const std::string& name)
    {
        DWORD type = 0;
        return support::ReadDword(name, "Type", type);
    }

    std::string Parameter(const std::string& name, const char* value)
    {
        std::string text;
        support::ReadString(name + "\\Parameters", value, text);
        return text;
    }

    std::vector<std::string> created;
    std::vector<std::string> files;
    harness::WindowRunner runner;
    const std::string console = support::BinDir() + "\\kv_console.exe";
    // Every hosted service runs the copy of the host in the Program Files folder,
    // though only administrators may write the one beside this program.
    const std::string host = hosted::HostedImagePath(support::ProgramFilesHost());
};

TEST_F(HostedInstallTest, TheQuestionComesOnlyForAWin32ServiceThatIsNoServiceProgram)
{
    struct Row {
        const char* what;
        std::string path;
        int typeIndex;
        bool asked;
    };
    const Row rows[] = {
        {"ordinary program", console + " --interval 50", 0, true},
        {"ordinary program, shared process", console, 1, true},
        {"service program", support::BinDir() + "\\KvTestService.exe --log x", 0, false},
        {"missing file", "C:\\nowhere\\missing.exe", 0, false},
        {"not a program", "C:\\windows\\win.ini", 0, false},
        {"driver", console, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const harness::Form form = NewForm(row.path, row.typeIndex);
        Install(form, IDNO);
        std::vector<std::pair<std::string, UINT>> expected;
        if (row.asked)
            expected.push_back({console + kQuestionEnd, kQuestionStyle});
        expected.push_back({kInstalled, MB_ICONINFORMATION});
        std::vector<std::pair<std::string, UINT>> shown;
        for (const harness::ShownMessage& message : messages.Shown())
            shown.push_back({message.text, message.style});
        if (!row.asked && row.typeIndex < 2)
            expected.erase(expected.begin(), expected.end() - 1);
        EXPECT_EQ(expected, shown);
        std::string imagePath;
        EXPECT_TRUE(support::ReadString(form.name, "ImagePath", imagePath));
        EXPECT_EQ(row.path, imagePath) << "No installs as it is";
        EXPECT_EQ("", Parameter(form.name, hosted::kApplication));
    }
}

TEST_F(HostedInstallTest, CancelInstallsNothing)
{
    const harness::Form form = NewForm(console + " -x");
    platform::ResetCallLog();
    Install(form, IDCANCEL);
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ(console + kQuestionEnd, messages.Shown()[0].text);
    EXPECT_FALSE(Exists(form.name));
    for (platform::Call call : platform::CallLog())
        EXPECT_NE(platform::Call::CreateService, call);
}

TEST_F(HostedInstallTest, YesInstallsTheProgramHostedAndItRuns)
{
    harness::Form form = NewForm(console + " --interval 50 --lines 100000", 1);
    form.interactive = true;
    form.startIndex = 4;
    Install(form, IDYES);
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ(kInstalled, messages.Shown()[1].text);

    std::string imagePath, display;
    DWORD type = 0, start = 0;
    ASSERT_TRUE(support::ReadString(form.name, "ImagePath", imagePath));
    EXPECT_EQ(host, imagePath);
    EXPECT_NE(std::string::npos, imagePath.find("\\korvaldc.exe\" host"));
    EXPECT_TRUE(support::ReadString(form.name, "DisplayName", display));
    EXPECT_EQ(form.displayName, display);
    EXPECT_TRUE(support::ReadDword(form.name, "Type", type));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS), type)
        << "own process whatever the form's type; the interactive bit as the form says";
    EXPECT_TRUE(support::ReadDword(form.name, "Start", start));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), start);
    EXPECT_EQ(console, Parameter(form.name, hosted::kApplication));
    EXPECT_EQ(support::BinDir(), Parameter(form.name, hosted::kAppDirectory));
    EXPECT_EQ("--interval 50 --lines 100000", Parameter(form.name, hosted::kAppParameters));

    // And the service runs it.
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = ::OpenServiceA(scm, form.name.c_str(), SERVICE_ALL_ACCESS);
    ASSERT_NE(nullptr, service);
    EXPECT_TRUE(::StartServiceA(service, 0, nullptr));
    SERVICE_STATUS status = {};
    for (int i = 0; i < 300 && status.dwCurrentState != SERVICE_RUNNING; ++i, ::Sleep(100))
        ::QueryServiceStatus(service, &status);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), status.dwCurrentState);
    ::ControlService(service, SERVICE_CONTROL_STOP, &status);
    for (int i = 0; i < 300 && status.dwCurrentState != SERVICE_STOPPED; ++i, ::Sleep(100))
        ::QueryServiceStatus(service, &status);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), status.dwCurrentState);
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
}

TEST_F(HostedInstallTest, ABatchFileRunsThroughTheCommandInterpreter)
{
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    const std::string batch = std::string(temp) + support::UniqueName("kv run") + ".cmd";
    files.push_back(batch);
    HANDLE file = ::CreateFileA(batch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ::CloseHandle(file);

    const harness::Form form = NewForm("\"" + batch + "\" fast");
    Install(form, IDYES);
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ(batch + kQuestionEnd, messages.Shown()[0].text);
    EXPECT_EQ("%ComSpec%", Parameter(form.name, hosted::kApplication));
    EXPECT_EQ("/c \"" + batch + "\" fast", Parameter(form.name, hosted::kAppParameters));
    EXPECT_EQ(hosted::FolderOf(batch), Parameter(form.name, hosted::kAppDirectory));
}

TEST_F(HostedInstallTest, AFailingStepRemovesWhatWasMadeAndSaysWhich)
{
    struct Row {
        const char* what;
        platform::Call call;
        int occurrence;
        hosted::HostedInstallStep step;
    };
    const Row rows[] = {
        {"creation", platform::Call::CreateService, 1, hosted::HostedInstallStep::CreateService},
        {"Parameters key", platform::Call::RegCreateKeyEx, 1, hosted::HostedInstallStep::Parameters},
        {"Application", platform::Call::RegSetValueEx, 1, hosted::HostedInstallStep::Application},
        {"AppDirectory", platform::Call::RegSetValueEx, 2, hosted::HostedInstallStep::AppDirectory},
        {"AppParameters", platform::Call::RegSetValueEx, 3, hosted::HostedInstallStep::AppParameters},
        {"event log source", platform::Call::RegCreateKeyEx, 2, hosted::HostedInstallStep::EventSource},
        {"EventMessageFile", platform::Call::RegSetValueEx, 4, hosted::HostedInstallStep::EventSource},
        {"TypesSupported", platform::Call::RegSetValueEx, 5, hosted::HostedInstallStep::EventSource},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const harness::Form form = NewForm(console);
        Install(form, IDYES, [&] { platform::InjectFault(row.call, row.occurrence, ERROR_ACCESS_DENIED); });
        platform::ClearFaults();
        ASSERT_EQ(2u, messages.Shown().size());
        const std::string expected =
            row.step == hosted::HostedInstallStep::CreateService
                ? std::string(commands::CreationErrorText(ERROR_ACCESS_DENIED))
                : hosted::HostedInstallErrorText({row.step, ERROR_ACCESS_DENIED, {}, {}, {}}).str();
        EXPECT_EQ(expected, messages.Shown()[1].text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[1].style);
        EXPECT_FALSE(Exists(form.name)) << "nothing is left behind";
        HKEY source = nullptr;
        EXPECT_EQ(
            ERROR_FILE_NOT_FOUND,
            ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(form.name).c_str(), 0, KEY_READ, &source))
            << "no event log source is left behind";
        if (source)
            ::RegCloseKey(source);
    }
    EXPECT_EQ("Error while installing the hosted service: writing AppDirectory failed, so nothing was "
              "installed.\rError type:\r\tAccess denied.\r\n",
              hosted::HostedInstallErrorText({hosted::HostedInstallStep::AppDirectory, ERROR_ACCESS_DENIED, {}, {}, {}})
                  .str());
}

// The outcome says which paths of the hosted program others than administrators
// may write; the service is installed all the same.
TEST_F(HostedInstallTest, TheOutcomeWarnsOfWritablePathsOfTheProgram)
{
    support::UnixTempFolder open;
    const std::string program = open.File("kv_console.exe");
    ASSERT_TRUE(::CopyFileA(console.c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(open.LetOthersWrite());
    const harness::Form form = NewForm(program);
    Install(form, IDYES);
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ(std::string(kInstalled) + "\rWarning: " + form.name + ": writable-folder: Everyone may write " +
                  open.Path() + ".",
              messages.Shown()[1].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), messages.Shown()[1].style);
    EXPECT_TRUE(Exists(form.name));
}

// The host writes its lines to the Application log under the service's name:
// the source names the korvaldc.exe the service runs, and the main window's
// uninstall takes it away with the service.
TEST_F(HostedInstallTest, TheEventLogSourceNamesTheHostUntilTheMainWindowUninstalls)
{
    const harness::Form form = NewForm(console);
    Install(form, IDYES);
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_EQ(kInstalled, messages.Shown()[1].text) << "the host beside this program is safe: nothing more to say";
    EXPECT_EQ(support::ReadFileBytes(hosted::HostProgramPath()), support::ReadFileBytes(support::ProgramFilesHost()));
    // Relative to the Services key, as the support routines read.
    const std::string source = "EventLog\\Application\\" + form.name;
    std::string messageFile;
    DWORD types = 0;
    EXPECT_TRUE(support::ReadString(source, "EventMessageFile", messageFile));
    EXPECT_EQ(support::ProgramFilesHost(), messageFile);
    EXPECT_TRUE(support::ReadDword(source, "TypesSupported", types));
    EXPECT_EQ(static_cast<DWORD>(EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE), types);

    runner.RunMainWindow([&](CInstallerDlg& dialog) {
        harness::FillForm(dialog, form);
        messages.Clear();
        messages.Answer(IDYES);
        dialog.OnUninstall();
    });
    ASSERT_EQ(2u, messages.Shown().size());
    EXPECT_NE(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[1].style) << messages.Shown()[1].text;
    EXPECT_FALSE(support::ServiceKeyExists(source));
}

// Removes the copy in the Program Files folder before and after a test.
struct ProgramFilesHostCleanup {
    ProgramFilesHostCleanup() { support::RemoveProgramFilesHost(); }
    ~ProgramFilesHostCleanup() { support::RemoveProgramFilesHost(); }
};

// A korvaldc.exe that others than administrators may change is never what a
// service runs: the copy in the Program Files folder is, put there, kept,
// replaced, or (another version run by a service not stopped) refused with
// nothing made.
TEST_F(HostedInstallTest, AHostOthersMayChangeIsRunFromTheProgramFilesFolder)
{
    const ProgramFilesHostCleanup cleanup;
    support::UnixTempFolder unsafe;
    const std::string source = unsafe.File("korvaldc.exe");
    ASSERT_TRUE(::CopyFileA(support::BinPath("korvaldc.exe").c_str(), source.c_str(), FALSE));
    const std::string program = support::ReadFileBytes(source);
    ASSERT_FALSE(program.empty());
    // All below rests on Wine's answer for a folder of Unix mode o+w: a DACL
    // that lets Everyone add files to it.
    ASSERT_FALSE(support::EveryoneMay(unsafe.Path(), FILE_ADD_FILE)) << "made without o+w";
    ASSERT_TRUE(unsafe.LetOthersWrite());

    const std::string target = support::ProgramFilesHost();
    const std::string other = program + "another version";
    enum class Before { Nothing, Same, Other, OtherRunning };
    struct Row {
        const char* what;
        Before before;
        hosted::HostCopyAction action;
        hosted::HostedInstallStep step;
    };
    const Row rows[] = {
        {"no copy yet", Before::Nothing, hosted::HostCopyAction::Copy, hosted::HostedInstallStep::Done},
        {"the same program", Before::Same, hosted::HostCopyAction::UseExisting, hosted::HostedInstallStep::Done},
        {"another version, unused", Before::Other, hosted::HostCopyAction::Replace, hosted::HostedInstallStep::Done},
        {"another version, running", Before::OtherRunning, hosted::HostCopyAction::Refuse,
         hosted::HostedInstallStep::HostInUse},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        support::RemoveProgramFilesHost();
        if (row.before != Before::Nothing) {
            ::CreateDirectoryA(hosted::FolderOf(target).c_str(), nullptr);
            ASSERT_TRUE(support::WriteFileBytes(target, row.before == Before::Same ? program : other));
        }
        std::string runner;
        if (row.before == Before::OtherRunning) {
            runner = NewForm(console).name;
            ASSERT_TRUE(support::CreateService(runner, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                               hosted::HostedImagePath(target)));
            platform::RegKey parameters;
            ASSERT_EQ(ERROR_SUCCESS, hosted::OpenParameters(runner, true, &parameters));
            ASSERT_EQ(ERROR_SUCCESS, hosted::WriteString(parameters.get(), hosted::kApplication, console));
            parameters.reset();
            ASSERT_TRUE(support::StartService(runner));
            ASSERT_TRUE(support::WaitForState(runner, SERVICE_RUNNING, 60000));
        }

        hosted::HostedServiceForm form;
        form.name = NewForm(console).name;
        form.displayName = form.name;
        form.program = console;
        SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(nullptr, scm);
        const hosted::HostedInstallResult result = hosted::InstallHostedService(scm, form, source);
        ::CloseServiceHandle(scm);
        EXPECT_EQ(0, platform::OpenScHandleCount());
        EXPECT_EQ(0, platform::OpenSecurityDescriptorCount());

        EXPECT_EQ(row.step, result.step);
        EXPECT_EQ(row.action, result.host.action);
        EXPECT_EQ(source, result.host.source);
        EXPECT_EQ(target, result.host.host);
        EXPECT_FALSE(support::FileExists(target + ".new"));
        if (row.step == hosted::HostedInstallStep::Done) {
            std::string imagePath;
            EXPECT_TRUE(support::ReadString(form.name, "ImagePath", imagePath));
            EXPECT_EQ(hosted::HostedImagePath(target), imagePath);
            EXPECT_EQ(program, support::ReadFileBytes(target));
            // The copy's descriptor comes from the Program Files folder, not from the source's.
            EXPECT_FALSE(support::EveryoneMay(target, FILE_WRITE_DATA));
            std::string messageFile;
            EXPECT_TRUE(support::ReadString("EventLog\\Application\\" + form.name, "EventMessageFile", messageFile));
            EXPECT_EQ(target, messageFile);
            EXPECT_EQ(hosted::HostCopyText(row.action, source, target), hosted::HostedInstallNote(result));
            EXPECT_NE("", hosted::HostedInstallNote(result));
        } else {
            EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), result.error);
            EXPECT_EQ(std::vector<std::string>{runner}, result.host.users);
            EXPECT_EQ("Error while installing the hosted service: " + target +
                          " is another version of korvaldc.exe, run by services that are not stopped: " + runner +
                          ". Stop them and install again; nothing was installed.",
                      hosted::HostedInstallErrorText(result).str());
            EXPECT_FALSE(Exists(form.name));
            EXPECT_FALSE(support::ServiceKeyExists("EventLog\\Application\\" + form.name));
            EXPECT_EQ(other, support::ReadFileBytes(target)) << "the running version stays";
            support::DeleteService(runner);
        }
    }
}

} // namespace
