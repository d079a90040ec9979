#include <functional>
#include <string>
#include <vector>

#include "control/ServiceControlDlg.h"
#include "support/TestService.h"
#include "framework/WaitCursor.h"
#include "installer/InstallerDlg.h"
#include "integration/Controls.h"
#include "integration/Harness.h"
#include "integration/WindowRunner.h"
#include "platform/Scm.h"

namespace
{

using harness::Click;
using harness::FormOnlyInstallerDlg;
using harness::Text;

using support::TestService;

const char kStopQuestion[] = "Do you really want to stop the service?";
const char kPauseQuestion[] = "Do you really want to pause the service?";
const char kQueryFailed[] = "Error : Acces to service is denied.";
const UINT kStop = MB_ICONSTOP;
const UINT kQuestion = MB_ICONQUESTION | MB_YESNO;

bool Enabled(HWND dialog, int id)
{
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

// Start, Stop, Pause, Continue.
std::vector<bool> Buttons(HWND dialog)
{
    return {Enabled(dialog, IDC_START), Enabled(dialog, IDC_STOP), Enabled(dialog, IDC_PAUSE),
            Enabled(dialog, IDC_CONTINUE)};
}

// Runs the thread's messages (the window's own timer among them) until the
// condition holds or the deadline passes.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 15000)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (::GetTickCount64() > deadline)
            return false;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::Sleep(20);
    }
    return true;
}

class ServiceControlTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        CDialog::SetModalHook(nullptr);
        harness::PlatformTest::TearDown();
    }

    // Runs the control command of the main window for the form's name and
    // display name. `script` drives the control window once it is created; it
    // is not called when no control window opens.
    void RunControlCommand(const std::string& serviceName, const std::string& displayName,
                           const std::function<void(CServiceControlDlg&)>& script)
    {
        FormOnlyInstallerDlg installer;
        installer.m_strServiceName = serviceName.c_str();
        installer.m_strDisplayName = displayName.c_str();
        controlWindowOpened = false;
        CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
            if (&dialog == &installer) {
                if (starting) {
                    installer.OnControl();
                    handlesAfter = {installer.m_hSCManager, installer.m_hService};
                    waitCursorsAfter = CWaitCursor::ActiveCount();
                    installer.EndDialog(IDCANCEL);
                }
                return;
            }
            auto* control = dynamic_cast<CServiceControlDlg*>(&dialog);
            ASSERT_NE(nullptr, control);
            if (starting) {
                controlWindowOpened = true;
                handlesGiven = {control->m_hSCManager, control->m_hService};
                handlesOfMainWindow = {installer.m_hSCManager, installer.m_hService};
                waitCursorsInside = CWaitCursor::ActiveCount();
                shownAtStart = ::IsWindowVisible(control->m_hWnd) != FALSE;
                runningAtStart = control->IsModalRunning();
                if (control->IsModalRunning())
                    script(*control);
            } else {
                // Whatever ended the window, its timer must be gone.
                timerLeftAtEnd = ::KillTimer(control->m_hWnd, CServiceControlDlg::kRefreshTimer) != FALSE;
            }
        });
        installer.DoModal();
        CDialog::SetModalHook(nullptr);
    }

    bool controlWindowOpened = false;
    bool shownAtStart = false;
    bool runningAtStart = false;
    bool timerLeftAtEnd = true;
    int waitCursorsInside = -1;
    int waitCursorsAfter = -1;
    std::vector<SC_HANDLE> handlesGiven, handlesOfMainWindow, handlesAfter;
};

TEST_F(ServiceControlTest, StartPassesTheWholeBoxAsExactlyOneArgument)
{
    struct Case {
        const char* box;
        std::vector<std::string> logged; // what the service writes after its "start" line
    };
    // Wine's service manager ends the argument list at an empty argument, so
    // for the empty box only the call itself can show the one empty argument.
    const Case cases[] = {
        {"alpha beta", {"1", "arg 1 [alpha beta]"}}, {"  padded  ", {"1", "arg 1 [  padded  ]"}}, {"", {"0"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("box [") + c.box + "]");
        TestService service(support::BinDir(), support::UniqueName("KvStart"));
        ASSERT_TRUE(service.installed());

        RunControlCommand(service.name(), "Start Test", [&](CServiceControlDlg& dlg) {
            EXPECT_EQ("Start Test .....(Stopped)", Text(dlg, IDC_STATUS));
            EXPECT_EQ((std::vector<bool>{true, false, false, false}), Buttons(dlg));
            ::SetDlgItemTextA(dlg, IDC_START_PARAMS, c.box);
            Click(dlg, IDC_START);
            EXPECT_EQ(std::vector<std::string>{c.box}, platform::LastStartArguments());
            EXPECT_TRUE(service.WaitForState(SERVICE_RUNNING));
            // The window shows it at its next tick, not at once.
            EXPECT_EQ("Start Test .....(Stopped)", Text(dlg, IDC_STATUS));
            EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Start Test .....(Running)"; }));
            // The flags were read on a stopped service, which accepts nothing.
            EXPECT_EQ((std::vector<bool>{false, false, false, false}), Buttons(dlg));
            EXPECT_EQ(c.box, Text(dlg, IDC_START_PARAMS));
            Click(dlg, IDOK);
        });

        EXPECT_TRUE(controlWindowOpened);
        EXPECT_TRUE(messages.Shown().empty());
        std::vector<std::string> expected = {"start " + service.name() + " " + c.logged[0]};
        expected.insert(expected.end(), c.logged.begin() + 1, c.logged.end());
        EXPECT_EQ(expected, service.Log());
        messages.Clear();
    }
}

TEST_F(ServiceControlTest, StopPauseAndContinueReachTheServiceAndNoSendsNothing)
{
    TestService service(support::BinDir(), support::UniqueName("KvCtl"));
    ASSERT_TRUE(service.installed());
    ASSERT_TRUE(service.StartRunning());

    RunControlCommand(service.name(), "Ctl", [&](CServiceControlDlg& dlg) {
        EXPECT_TRUE(dlg.m_bCanStop);
        EXPECT_TRUE(dlg.m_bCanPause);
        EXPECT_EQ("Ctl .....(Running)", Text(dlg, IDC_STATUS));
        EXPECT_EQ((std::vector<bool>{false, true, true, false}), Buttons(dlg));

        Click(dlg, IDC_PAUSE);
        ASSERT_EQ(1u, messages.Shown().size());
        EXPECT_EQ(kPauseQuestion, messages.Shown()[0].text);
        EXPECT_EQ(kQuestion, messages.Shown()[0].style);
        EXPECT_TRUE(service.WaitForState(SERVICE_PAUSED));
        EXPECT_EQ("Ctl .....(Running)", Text(dlg, IDC_STATUS)) << "a command does not refresh by itself";
        EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Ctl .....(Paused)"; }));
        EXPECT_EQ((std::vector<bool>{false, true, false, true}), Buttons(dlg));

        messages.Clear();
        Click(dlg, IDC_CONTINUE);
        EXPECT_TRUE(messages.Shown().empty()) << "Continue asks nothing";
        EXPECT_TRUE(service.WaitForState(SERVICE_RUNNING));
        EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Ctl .....(Running)"; }));

        // A second start of a running service: the start table has no line for it.
        dlg.OnStart();
        ASSERT_EQ(1u, messages.Shown().size());
        EXPECT_EQ("Error while controlling the service.\rError type:\r\tNot known.", messages.Shown()[0].text);
        EXPECT_EQ(kStop, messages.Shown()[0].style);
        EXPECT_TRUE(dlg.IsModalRunning()) << "a failed command leaves the window open";

        messages.Clear();
        messages.Answer(IDNO);
        Click(dlg, IDC_STOP);
        ASSERT_EQ(1u, messages.Shown().size());
        EXPECT_EQ(kStopQuestion, messages.Shown()[0].text);
        messages.Answer(IDNO);
        Click(dlg, IDC_PAUSE);
        EXPECT_EQ(2u, messages.Shown().size());
        EXPECT_EQ((std::vector<DWORD>{SERVICE_CONTROL_PAUSE, SERVICE_CONTROL_CONTINUE}), service.Controls());
        EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service.State());

        messages.Clear();
        Click(dlg, IDC_STOP);
        EXPECT_EQ(1u, messages.Shown().size());
        EXPECT_TRUE(service.WaitForState(SERVICE_STOPPED));
        EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Ctl .....(Stopped)"; }));
        EXPECT_EQ((std::vector<bool>{true, false, false, false}), Buttons(dlg));
        messages.Clear();
        Click(dlg, IDOK);
    });

    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ((std::vector<DWORD>{SERVICE_CONTROL_PAUSE, SERVICE_CONTROL_CONTINUE, SERVICE_CONTROL_STOP}),
              service.Controls());
    EXPECT_FALSE(timerLeftAtEnd);
}

TEST_F(ServiceControlTest, PendingStatesShowWithEveryButtonDisabled)
{
    TestService service(support::BinDir(), support::UniqueName("KvSlow"), "--start-delay 5000 --stop-delay 5000");
    ASSERT_TRUE(service.installed());
    const std::vector<bool> none = {false, false, false, false};

    RunControlCommand(service.name(), "Slow", [&](CServiceControlDlg& dlg) {
        Click(dlg, IDC_START);
        EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Slow .....(Trying to start)"; }));
        EXPECT_EQ(none, Buttons(dlg));
        EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Slow .....(Running)"; }));
        Click(dlg, IDOK);
    });
    RunControlCommand(service.name(), "Slow", [&](CServiceControlDlg& dlg) {
        EXPECT_EQ((std::vector<bool>{false, true, true, false}), Buttons(dlg));
        Click(dlg, IDC_STOP);
        EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Slow .....(Trying to stop)"; }));
        EXPECT_EQ(none, Buttons(dlg));
        EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Slow .....(Stopped)"; }));
        EXPECT_EQ((std::vector<bool>{true, false, false, false}), Buttons(dlg));
        Click(dlg, IDOK);
    });
    EXPECT_EQ(1u, messages.Shown().size()) << "only the stop question";
    EXPECT_EQ(std::vector<DWORD>{SERVICE_CONTROL_STOP}, service.Controls());
}

TEST_F(ServiceControlTest, AServiceThatFailsToStartLeavesTheWindowOpenWithoutAMessage)
{
    TestService service(support::BinDir(), support::UniqueName("KvFail"), "--fail-start --start-delay 3000");
    ASSERT_TRUE(service.installed());

    RunControlCommand(service.name(), "Fail", [&](CServiceControlDlg& dlg) {
        Click(dlg, IDC_START);
        // The request was taken: the failure is the service's own, shown by its state.
        EXPECT_TRUE(messages.Shown().empty());
        EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Fail .....(Trying to start)"; }));
        EXPECT_TRUE(PumpUntil([&] { return Text(dlg, IDC_STATUS) == "Fail .....(Stopped)"; }));
        EXPECT_TRUE(Enabled(dlg, IDC_START));
        EXPECT_TRUE(dlg.IsModalRunning());
        Click(dlg, IDOK);
    });
    EXPECT_TRUE(messages.Shown().empty());
    const std::vector<std::string> log = service.Log();
    // Wine drops the empty argument (see the start test); the rest must be there.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(0u, log.front().rfind("start " + service.name(), 0));
    EXPECT_EQ("stopped", log.back());
}

TEST_F(ServiceControlTest, StartingADisabledServiceIsReported)
{
    TestService service(support::BinDir(), support::UniqueName("KvOff"), "", SERVICE_DISABLED);
    ASSERT_TRUE(service.installed());

    RunControlCommand(service.name(), "Off", [&](CServiceControlDlg& dlg) {
        Click(dlg, IDC_START);
        ASSERT_EQ(1u, messages.Shown().size());
        EXPECT_EQ("Error while controlling the service.\rError type:\r\tThe service has been disabled.",
                  messages.Shown()[0].text);
        EXPECT_EQ(kStop, messages.Shown()[0].style);
        EXPECT_TRUE(dlg.IsModalRunning());
        Click(dlg, IDOK);
    });
    EXPECT_TRUE(service.Log().empty());
}

TEST_F(ServiceControlTest, PauseToAServiceThatOnlyStopsIsRefused)
{
    TestService service(support::BinDir(), support::UniqueName("KvNoPause"), "--accept stop");
    ASSERT_TRUE(service.installed());
    ASSERT_TRUE(service.StartRunning());

    RunControlCommand(service.name(), "NoPause", [&](CServiceControlDlg& dlg) {
        EXPECT_TRUE(dlg.m_bCanStop);
        EXPECT_FALSE(dlg.m_bCanPause);
        EXPECT_EQ((std::vector<bool>{false, true, false, false}), Buttons(dlg));
        // The button is disabled; the handler is run as if it had been pressed.
        dlg.OnPause();
        ASSERT_EQ(2u, messages.Shown().size());
        EXPECT_EQ(kPauseQuestion, messages.Shown()[0].text);
        EXPECT_EQ("Error while controlling the service.\rError type:\r\tSpecified action is not availaible for "
                  "this service.",
                  messages.Shown()[1].text);
        EXPECT_EQ(kStop, messages.Shown()[1].style);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service.State());
}

TEST_F(ServiceControlTest, UnknownNameOpensNoWindow)
{
    RunControlCommand(support::UniqueName("KvNobody"), "Nobody", [](CServiceControlDlg&) {});

    EXPECT_FALSE(controlWindowOpened);
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ("Error while opening the service.\rError type:\r\tService does not exist.", messages.Shown()[0].text);
    EXPECT_EQ(kStop, messages.Shown()[0].style);
    EXPECT_EQ((std::vector<SC_HANDLE>{nullptr, nullptr}), handlesAfter);
    EXPECT_EQ(0, waitCursorsAfter);
}

TEST_F(ServiceControlTest, ServiceManagerThatWillNotOpenIsReported)
{
    platform::InjectFault(platform::Call::OpenSCManager, 1, ERROR_ACCESS_DENIED);
    RunControlCommand("Anything", "Anything", [](CServiceControlDlg&) {});

    EXPECT_FALSE(controlWindowOpened);
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ("Error while opening Service Control Manager.", messages.Shown()[0].text);
    EXPECT_EQ(kStop, messages.Shown()[0].style);
    EXPECT_EQ((std::vector<SC_HANDLE>{nullptr, nullptr}), handlesAfter);
    EXPECT_EQ(0, waitCursorsAfter);
}

TEST_F(ServiceControlTest, FailedFirstStatusQueryEndsTheWindowBeforeItShows)
{
    TestService service(support::BinDir(), support::UniqueName("KvQuery"));
    ASSERT_TRUE(service.installed());
    platform::InjectFault(platform::Call::QueryServiceStatusEx, 1, ERROR_INVALID_HANDLE);
    bool scriptRan = false;

    RunControlCommand(service.name(), "Query", [&](CServiceControlDlg&) { scriptRan = true; });

    EXPECT_TRUE(controlWindowOpened);
    EXPECT_FALSE(runningAtStart) << "the window ended while initialising";
    EXPECT_FALSE(shownAtStart);
    EXPECT_FALSE(scriptRan);
    EXPECT_FALSE(timerLeftAtEnd);
    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ(kQueryFailed, messages.Shown()[0].text);
    EXPECT_EQ(kStop, messages.Shown()[0].style);
    EXPECT_EQ((std::vector<SC_HANDLE>{nullptr, nullptr}), handlesAfter);
    int closes = 0;
    for (platform::Call call : platform::CallLog())
        closes += call == platform::Call::CloseServiceHandle;
    EXPECT_EQ(2, closes);
}

TEST_F(ServiceControlTest, FailedStatusQueryOnATickEndsTheWindowWithOneMessage)
{
    TestService service(support::BinDir(), support::UniqueName("KvTick"));
    ASSERT_TRUE(service.installed());

    RunControlCommand(service.name(), "Tick", [&](CServiceControlDlg& dlg) {
        ::SetDlgItemTextA(dlg, IDC_STATUS, "before");
        platform::InjectFault(platform::Call::QueryServiceStatusEx, 0, ERROR_ACCESS_DENIED);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.IsModalRunning(); }));
        EXPECT_EQ("before", Text(dlg, IDC_STATUS)) << "the line keeps what it showed";
        platform::ClearFaults();
    });

    ASSERT_EQ(1u, messages.Shown().size());
    EXPECT_EQ(kQueryFailed, messages.Shown()[0].text);
    EXPECT_FALSE(timerLeftAtEnd);
}

TEST_F(ServiceControlTest, WindowGetsTheCommandsHandlesAndDisplayNameUnderTheWaitCursor)
{
    TestService service(support::BinDir(), support::UniqueName("KvLabel"));
    ASSERT_TRUE(service.installed());
    std::string line;

    RunControlCommand(service.name(), "", [&](CServiceControlDlg& dlg) {
        line = Text(dlg, IDC_STATUS);
        Click(dlg, IDOK);
    });

    EXPECT_EQ(" .....(Stopped)", line) << "the label is the display-name field, even empty";
    ASSERT_EQ(2u, handlesGiven.size());
    EXPECT_NE(nullptr, handlesGiven[0]);
    EXPECT_NE(nullptr, handlesGiven[1]);
    EXPECT_EQ(handlesGiven, handlesOfMainWindow);
    EXPECT_EQ((std::vector<SC_HANDLE>{nullptr, nullptr}), handlesAfter);
    EXPECT_EQ(1, waitCursorsInside);
    EXPECT_EQ(0, waitCursorsAfter);
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ServiceControlTest, ExitEscapeAndCloseBoxAllEndWithOkAndKillTheTimer)
{
    TestService service(support::BinDir(), support::UniqueName("KvEnd"));
    ASSERT_TRUE(service.installed());
    platform::ScHandle scm(platform::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE));
    ASSERT_TRUE(scm);
    platform::ScHandle handle(
        platform::OpenServiceA(scm.get(), service.name().c_str(), GENERIC_WRITE | SERVICE_ALL_ACCESS));
    ASSERT_TRUE(handle);

    const std::vector<std::function<void(HWND)>> endings = {
        [](HWND dlg) { Click(dlg, IDOK); },
        [](HWND dlg) { Click(dlg, IDCANCEL); },
        [](HWND dlg) {
            ::PostMessageA(dlg, WM_KEYDOWN, VK_ESCAPE, 0);
            ::PostMessageA(dlg, WM_KEYUP, VK_ESCAPE, 0);
        },
        [](HWND dlg) { ::PostMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0); },
    };
    for (size_t i = 0; i < endings.size(); ++i) {
        SCOPED_TRACE(i);
        bool timerLeft = true;
        CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
            if (starting)
                endings[i](dialog.m_hWnd);
            else
                timerLeft = ::KillTimer(dialog.m_hWnd, CServiceControlDlg::kRefreshTimer) != FALSE;
        });
        CServiceControlDlg dlg;
        dlg.m_hSCManager = scm.get();
        dlg.m_hService = handle.get();
        EXPECT_EQ(IDOK, dlg.DoModal());
        EXPECT_FALSE(timerLeft);
    }
    CDialog::SetModalHook(nullptr);
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ServiceControlTest, TickKeepsTheTypedTextAndTheCaret)
{
    TestService service(support::BinDir(), support::UniqueName("KvType"));
    ASSERT_TRUE(service.installed());

    RunControlCommand(service.name(), "Type", [&](CServiceControlDlg& dlg) {
        HWND box = ::GetDlgItem(dlg, IDC_START_PARAMS);
        ::SetWindowTextA(box, "half typed");
        ::SendMessageA(box, EM_SETSEL, 4, 4);
        ::SendMessageA(dlg, WM_TIMER, CServiceControlDlg::kRefreshTimer, 0);
        EXPECT_EQ("half typed", Text(dlg, IDC_START_PARAMS));
        EXPECT_EQ("half typed", dlg.m_strStartParams.str());
        DWORD start = 0, end = 0;
        ::SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(4u, start);
        EXPECT_EQ(4u, end);
        Click(dlg, IDOK);
    });
}

TEST_F(ServiceControlTest, ControlRequestsHandOverACopyOfTheSharedRecord)
{
    TestService service(support::BinDir(), support::UniqueName("KvCopy"));
    ASSERT_TRUE(service.installed());
    ASSERT_TRUE(service.StartRunning());

    RunControlCommand(service.name(), "Copy", [&](CServiceControlDlg& dlg) {
        const SERVICE_STATUS before = g_ServiceStatus;
        Click(dlg, IDC_PAUSE);
        EXPECT_TRUE(service.WaitForState(SERVICE_PAUSED));
        EXPECT_EQ(before.dwCurrentState, g_ServiceStatus.dwCurrentState) << "only a status query changes it";
        EXPECT_EQ(0, memcmp(&before, &g_ServiceStatus, sizeof(before)));
        Click(dlg, IDOK);
    });
}

} // namespace
