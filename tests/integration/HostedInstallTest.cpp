// The install command's question for a program that never talks to the SCM,
// and the hosted install it leads to, in-process against Wine's SCM.
#include <functional>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "integration/WindowRunner.h"
#include "platform/Scm.h"
#include "services/hosting/HostEventSource.h"
#include "services/hosting/HostedInstall.h"
#include "services/hosting/HostedSettings.h"
#include "services/commands/InstallMessages.h"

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
    // The host beside the running program, here the test program in the same folder.
    const std::string host = "\"" + HostProgramPath() + "\" host";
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
        HostedInstallStep step;
    };
    const Row rows[] = {
        {"creation", platform::Call::CreateService, 1, HostedInstallStep::CreateService},
        {"Parameters key", platform::Call::RegCreateKeyEx, 1, HostedInstallStep::Parameters},
        {"Application", platform::Call::RegSetValueEx, 1, HostedInstallStep::Application},
        {"AppDirectory", platform::Call::RegSetValueEx, 2, HostedInstallStep::AppDirectory},
        {"AppParameters", platform::Call::RegSetValueEx, 3, HostedInstallStep::AppParameters},
        {"event log source", platform::Call::RegCreateKeyEx, 2, HostedInstallStep::EventSource},
        {"EventMessageFile", platform::Call::RegSetValueEx, 4, HostedInstallStep::EventSource},
        {"TypesSupported", platform::Call::RegSetValueEx, 5, HostedInstallStep::EventSource},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const harness::Form form = NewForm(console);
        Install(form, IDYES, [&] { platform::InjectFault(row.call, row.occurrence, ERROR_ACCESS_DENIED); });
        platform::ClearFaults();
        ASSERT_EQ(2u, messages.Shown().size());
        const std::string expected = row.step == HostedInstallStep::CreateService
                                         ? std::string(CreationErrorText(ERROR_ACCESS_DENIED))
                                         : HostedInstallErrorText({row.step, ERROR_ACCESS_DENIED}).str();
        EXPECT_EQ(expected, messages.Shown()[1].text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), messages.Shown()[1].style);
        EXPECT_FALSE(Exists(form.name)) << "nothing is left behind";
        HKEY source = nullptr;
        EXPECT_EQ(ERROR_FILE_NOT_FOUND,
                  ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, EventSourceKeyPath(form.name).c_str(), 0, KEY_READ, &source))
            << "no event log source is left behind";
        if (source)
            ::RegCloseKey(source);
    }
    EXPECT_EQ("Error while installing the hosted service: writing AppDirectory failed, so nothing was "
              "installed.\rError type:\r\tAccess denied.\r\n",
              HostedInstallErrorText({HostedInstallStep::AppDirectory, ERROR_ACCESS_DENIED}).str());
}

} // namespace
