// The control window of Korvald.exe driven through its real windows against
// the test service, with the window's own two-second refresh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/driver/Driver.h"
#include "support/TestService.h"
#include "res/resource.h"

namespace
{

using support::TestService;

const char kControlTitle[] = "Service control ........";
const UINT kQuestionStyle = MB_ICONQUESTION | MB_YESNO;

// Start, Stop, Pause, Continue.
std::vector<bool> Buttons(HWND dialog)
{
    return {driver::IsEnabled(dialog, IDC_START), driver::IsEnabled(dialog, IDC_STOP),
            driver::IsEnabled(dialog, IDC_PAUSE), driver::IsEnabled(dialog, IDC_CONTINUE)};
}

class ServiceControlWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string name = "KvE2E_" + std::to_string(::GetCurrentProcessId());
        displayName = "Korvald test service " + std::to_string(::GetCurrentProcessId());
        service = std::make_unique<TestService>(KORVALD_BIN_DIR, name, "", SERVICE_DEMAND_START, displayName);
        ASSERT_TRUE(service->installed());

        korvald = std::make_unique<driver::Process>();
        ASSERT_TRUE(korvald->Valid());
        main = driver::StartToMainWindow(*korvald);
        ASSERT_NE(nullptr, main);

        // The name typed into the name box as the user would (the driver cannot
        // read the box's list entries back from another process under Wine).
        driver::TypeText(main, IDC_SERVICE_NAME, name);
        ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_SERVICE_NAME) == name; }));
        ASSERT_TRUE(driver::Sync(main));
        driver::SetControlText(main, IDC_DISPLAY_NAME, "");
        driver::TypeText(main, IDC_DISPLAY_NAME, displayName);
        ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_DISPLAY_NAME) == displayName; }));
    }

    void TearDown() override
    {
        korvald.reset();
        driver::KillLeftovers();
        service.reset();
    }

    // Presses "Control the service" and waits for the window and its first line.
    HWND OpenControlWindow()
    {
        driver::PostCommand(main, IDC_CONTROL);
        HWND window = driver::WaitForTopWindow(korvald->Id(), kControlTitle);
        EXPECT_NE(nullptr, window);
        if (window) {
            EXPECT_TRUE(driver::WaitUntil([&] { return !driver::ControlText(window, IDC_STATUS).empty(); }));
        }
        return window;
    }

    bool WaitForLine(HWND window, const char* state)
    {
        const std::string expected = displayName + " ....." + state;
        const bool shown = driver::WaitUntil([&] { return driver::ControlText(window, IDC_STATUS) == expected; });
        EXPECT_EQ(expected, driver::ControlText(window, IDC_STATUS));
        return shown;
    }

    bool WaitClosed(HWND window)
    {
        return driver::WaitUntil([&] { return !::IsWindow(window) || !::IsWindowVisible(window); });
    }

    std::string displayName;
    std::unique_ptr<TestService> service;
    std::unique_ptr<driver::Process> korvald;
    HWND main = nullptr;
};

TEST_F(ServiceControlWindowTest, WholeControlCycle)
{
    HWND window = OpenControlWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(displayName + " .....(Stopped)", driver::ControlText(window, IDC_STATUS));
    EXPECT_EQ((std::vector<bool>{true, false, false, false}), Buttons(window));
    EXPECT_EQ("", driver::ControlText(window, IDC_START_PARAMS));

    driver::TypeText(window, IDC_START_PARAMS, "alpha beta");
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(window, IDC_START_PARAMS) == "alpha beta"; }));
    driver::PostCommand(window, IDC_START);
    ASSERT_TRUE(WaitForLine(window, "(Running)"));
    // Opened on a stopped service, which accepts no control: the flags stay off.
    EXPECT_EQ((std::vector<bool>{false, false, false, false}), Buttons(window));
    EXPECT_EQ("alpha beta", driver::ControlText(window, IDC_START_PARAMS)) << "typed text survives the ticks";
    const std::vector<std::string> started = {"start " + service->name() + " 1", "arg 1 [alpha beta]"};
    EXPECT_EQ(started, service->Log());

    driver::PressButton(window, IDOK);
    ASSERT_TRUE(WaitClosed(window));
    EXPECT_TRUE(::IsWindowEnabled(main));

    // Reopened on the running service, the window reads the flags afresh.
    window = OpenControlWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitForLine(window, "(Running)"));
    EXPECT_EQ((std::vector<bool>{false, true, true, false}), Buttons(window));

    driver::PostCommand(window, IDC_PAUSE);
    driver::MessageBoxInfo box = driver::AnswerMessageBox(korvald->Id(), IDYES);
    EXPECT_EQ("Do you really want to pause the service?", box.text);
    EXPECT_EQ(kQuestionStyle, driver::StyleOf(box));
    ASSERT_TRUE(WaitForLine(window, "(Paused)"));
    EXPECT_EQ((std::vector<bool>{false, true, false, true}), Buttons(window));

    driver::PostCommand(window, IDC_CONTINUE);
    ASSERT_TRUE(WaitForLine(window, "(Running)"));
    EXPECT_EQ(nullptr, driver::FindMessageBox(korvald->Id())) << "Continue asks nothing";

    driver::PostCommand(window, IDC_STOP);
    box = driver::AnswerMessageBox(korvald->Id(), IDNO);
    EXPECT_EQ("Do you really want to stop the service?", box.text);
    EXPECT_EQ(kQuestionStyle, driver::StyleOf(box));
    ASSERT_TRUE(driver::Sync(window));
    EXPECT_EQ(nullptr, driver::FindMessageBox(korvald->Id()));
    EXPECT_EQ((std::vector<DWORD>{SERVICE_CONTROL_PAUSE, SERVICE_CONTROL_CONTINUE}), service->Controls());
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service->State());

    driver::PostCommand(window, IDC_STOP);
    box = driver::AnswerMessageBox(korvald->Id(), IDYES);
    EXPECT_EQ("Do you really want to stop the service?", box.text);
    ASSERT_TRUE(WaitForLine(window, "(Stopped)"));
    EXPECT_EQ((std::vector<bool>{true, false, false, false}), Buttons(window));
    EXPECT_EQ((std::vector<DWORD>{SERVICE_CONTROL_PAUSE, SERVICE_CONTROL_CONTINUE, SERVICE_CONTROL_STOP}),
              service->Controls());

    driver::PressButton(window, IDOK);
    EXPECT_TRUE(WaitClosed(window));
}

TEST_F(ServiceControlWindowTest, TypedTextSurvivesTheRefreshTicks)
{
    ASSERT_TRUE(service->StartRunning());
    HWND window = OpenControlWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitForLine(window, "(Running)"));

    driver::TypeText(window, IDC_START_PARAMS, "first");
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(window, IDC_START_PARAMS) == "first"; }));
    // A tick shows the pause; the typing goes on after it at the caret.
    driver::PostCommand(window, IDC_PAUSE);
    driver::AnswerMessageBox(korvald->Id(), IDYES);
    ASSERT_TRUE(WaitForLine(window, "(Paused)"));
    driver::TypeText(window, IDC_START_PARAMS, " second");
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(window, IDC_START_PARAMS) == "first second"; }));
    driver::PostCommand(window, IDC_CONTINUE);
    ASSERT_TRUE(WaitForLine(window, "(Running)"));
    EXPECT_EQ("first second", driver::ControlText(window, IDC_START_PARAMS));

    driver::PressButton(window, IDOK);
    EXPECT_TRUE(WaitClosed(window));
}

TEST_F(ServiceControlWindowTest, ExitEscapeAndCloseBoxEndTheWindow)
{
    struct Ending {
        const char* how;
        void (*end)(HWND);
    };
    const Ending endings[] = {
        {"Exit", [](HWND w) { driver::PressButton(w, IDOK); }},
        {"Escape", [](HWND w) { driver::PressKey(w, VK_ESCAPE); }},
        {"close box", [](HWND w) { driver::PostSysCommand(w, SC_CLOSE); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.how);
        HWND window = OpenControlWindow();
        ASSERT_NE(nullptr, window);
        ending.end(window);
        EXPECT_TRUE(WaitClosed(window));
        EXPECT_EQ(nullptr, driver::FindMessageBox(korvald->Id()));
        EXPECT_TRUE(driver::WaitUntil([&] { return ::IsWindowEnabled(main) != FALSE; }));
    }
    EXPECT_TRUE(service->Log().empty());
    EXPECT_TRUE(korvald->Running());
}

TEST_F(ServiceControlWindowTest, UnknownNameReportsAndOpensNoWindow)
{
    driver::SetControlText(main, IDC_SERVICE_NAME, "KvNoSuchService_" + std::to_string(::GetCurrentProcessId()));
    driver::PostCommand(main, IDC_CONTROL);
    const driver::MessageBoxInfo box = driver::AnswerMessageBox(korvald->Id(), IDOK);
    EXPECT_EQ("Error while opening the service.\rError type:\r\tService does not exist.", box.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), driver::StyleOf(box));
    EXPECT_EQ(nullptr, driver::FindTopWindow(korvald->Id(), kControlTitle));
}

} // namespace
