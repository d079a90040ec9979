// The main window as a user meets it: start-up messages, the single-instance
// refusal, the form's defaults, the name copy, exit confirmation, help, and
// the system commands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/driver/Driver.h"
#include "res/resource.h"

namespace
{

using driver::kMainTitle;
const char kNotice[] = "You must either be logged on as an Administrator,\rOR\r"
                       "You must have Administrative rights to use this utility.";
const char kAlreadyRunning[] = "An instance of this application is already running.\t\t\t\r"
                               "Can't run two instances of this application.";
const char kReallyExit[] = "Do you really want to exit?";
const char kHelp[] = "Next version of Korvald will include the help file.";

class MainWindowE2E : public ::testing::Test
{
  protected:
    void TearDown() override { driver::KillLeftovers(); }

    // Starts an instance, answers the notice and waits for its main window.
    HWND StartToMainWindow(driver::Process& korvald)
    {
        EXPECT_TRUE(korvald.Valid());
        const driver::MessageBoxInfo notice = driver::AnswerMessageBox(korvald.Id(), IDOK);
        EXPECT_EQ(notice.text, kNotice);
        return driver::WaitForTopWindow(korvald.Id(), kMainTitle);
    }

    // What the user filled in, to see that a refused exit leaves it alone.
    struct Form {
        std::string displayName, path, serviceName;
        bool interactive, dependent, startAuto, errorNormal;
        int type;
        bool operator==(const Form& o) const
        {
            return displayName == o.displayName && path == o.path && serviceName == o.serviceName &&
                   interactive == o.interactive && dependent == o.dependent && startAuto == o.startAuto &&
                   errorNormal == o.errorNormal && type == o.type;
        }
    };

    static Form ReadForm(HWND main)
    {
        return {driver::ControlText(main, IDC_DISPLAY_NAME), driver::ControlText(main, IDC_PATH),
                driver::ControlText(main, IDC_SERVICE_NAME), driver::IsChecked(main, IDC_INTERACTIVE),
                driver::IsChecked(main, IDC_DEPENDENT),      driver::IsChecked(main, IDC_START_AUTO),
                driver::IsChecked(main, IDC_ERROR_NORMAL),   driver::ComboSelection(main, IDC_SERVICE_TYPE)};
    }

    // Fills the form away from its defaults, as a user would.
    static void FillForm(HWND main)
    {
        driver::TypeText(main, IDC_PATH, "C:\\svc\\kv.exe");
        driver::PressButton(main, IDC_INTERACTIVE);
        driver::PressButton(main, IDC_START_AUTO);
        driver::PressButton(main, IDC_ERROR_NORMAL);
        driver::TypeText(main, IDC_SERVICE_NAME, "KvForm");
        ASSERT_TRUE(driver::WaitUntil([&] {
            return driver::ControlText(main, IDC_DISPLAY_NAME) == "KvForm" &&
                   driver::ControlText(main, IDC_PATH) == "C:\\svc\\kv.exe" &&
                   driver::IsChecked(main, IDC_INTERACTIVE) && driver::IsChecked(main, IDC_START_AUTO) &&
                   driver::IsChecked(main, IDC_ERROR_NORMAL);
        }));
    }
};

TEST_F(MainWindowE2E, NoticeComesBeforeTheWindowOnEveryStart)
{
    driver::Process korvald;
    ASSERT_TRUE(korvald.Valid());
    const driver::MessageBoxInfo notice = driver::WaitForMessageBox(korvald.Id());
    ASSERT_NE(notice.hwnd, nullptr);
    EXPECT_EQ(notice.text, kNotice);
    // Style 0 shows the exclamation icon and one OK button.
    EXPECT_EQ(driver::StyleOf(notice), static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK)) << driver::IconName(notice.icon);
    EXPECT_EQ(driver::FindTopWindow(korvald.Id(), kMainTitle), nullptr);

    driver::PressButton(notice.hwnd, IDOK);
    EXPECT_NE(driver::WaitForTopWindow(korvald.Id(), kMainTitle), nullptr);
}

TEST_F(MainWindowE2E, SecondInstanceIsRefusedAndTheFirstRunsOn)
{
    driver::Process first;
    HWND main = StartToMainWindow(first);
    ASSERT_NE(main, nullptr);
    driver::TypeText(main, IDC_DISPLAY_NAME, "Kept");
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_DISPLAY_NAME) == "Kept"; }));

    driver::Process second;
    ASSERT_TRUE(second.Valid());
    const driver::MessageBoxInfo refusal = driver::WaitForMessageBox(second.Id());
    ASSERT_NE(refusal.hwnd, nullptr);
    EXPECT_EQ(refusal.text, kAlreadyRunning);
    EXPECT_EQ(driver::StyleOf(refusal), static_cast<UINT>(MB_ICONSTOP | MB_OK)) << driver::IconName(refusal.icon);
    EXPECT_EQ(driver::FindTopWindow(second.Id(), kMainTitle), nullptr);

    driver::PressButton(refusal.hwnd, IDOK);
    ASSERT_TRUE(second.WaitForExit());
    EXPECT_EQ(second.ExitCode(), 1u);

    // The first instance saw none of it.
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(driver::FindMessageBox(first.Id()), nullptr);
    EXPECT_TRUE(driver::Sync(main));
    EXPECT_TRUE(::IsWindowVisible(main));
    EXPECT_TRUE(::IsWindowEnabled(main));
    EXPECT_EQ(driver::ControlText(main, IDC_DISPLAY_NAME), "Kept");
}

// Two starts at the same moment: the counter is tested and raised in one
// step, so exactly one of them passes.
TEST_F(MainWindowE2E, OfTwoSimultaneousStartsExactlyOnePasses)
{
    driver::Process a, b;
    ASSERT_TRUE(a.Valid() && b.Valid());
    const driver::MessageBoxInfo first = driver::WaitForMessageBox(a.Id());
    const driver::MessageBoxInfo second = driver::WaitForMessageBox(b.Id());
    ASSERT_NE(first.hwnd, nullptr);
    ASSERT_NE(second.hwnd, nullptr);
    const bool aPassed = first.text == kNotice;
    EXPECT_EQ(aPassed ? second.text : first.text, kAlreadyRunning);
    EXPECT_EQ(aPassed ? first.text : second.text, kNotice);

    driver::Process& refused = aPassed ? b : a;
    driver::PressButton(aPassed ? second.hwnd : first.hwnd, IDOK);
    ASSERT_TRUE(refused.WaitForExit());
    EXPECT_EQ(refused.ExitCode(), 1u);
    driver::Process& passed = aPassed ? a : b;
    driver::PressButton(aPassed ? first.hwnd : second.hwnd, IDOK);
    EXPECT_NE(driver::WaitForTopWindow(passed.Id(), kMainTitle), nullptr);
}

TEST_F(MainWindowE2E, NewStartRunsNormallyAfterTheLastInstanceEnded)
{
    {
        driver::Process first;
        HWND main = StartToMainWindow(first);
        ASSERT_NE(main, nullptr);
        driver::PressButton(main, IDOK);
        const driver::MessageBoxInfo question = driver::AnswerMessageBox(first.Id(), IDYES);
        EXPECT_EQ(question.text, kReallyExit);
        ASSERT_TRUE(first.WaitForExit());
        EXPECT_EQ(first.ExitCode(), 0u);
    }
    driver::Process again;
    EXPECT_NE(StartToMainWindow(again), nullptr);
}

TEST_F(MainWindowE2E, FormShowsItsDefaultsWithTheFocusInTheDisplayName)
{
    driver::Process korvald;
    HWND main = StartToMainWindow(korvald);
    ASSERT_NE(main, nullptr);

    EXPECT_EQ(driver::ComboItems(main, IDC_SERVICE_TYPE),
              (std::vector<std::string>{"Stand alone service", "Service that share process with other services",
                                        "Driver service", "File system driver service"}));
    EXPECT_EQ(driver::ComboSelection(main, IDC_SERVICE_TYPE), 0);
    EXPECT_EQ(driver::ControlText(main, IDC_SERVICE_TYPE), "Stand alone service");

    const struct {
        int id;
        bool checked;
    } boxes[] = {{IDC_START_BOOT, false},   {IDC_START_SYSTEM, false}, {IDC_START_DISABLED, false},
                 {IDC_START_MANUAL, true},  {IDC_START_AUTO, false},   {IDC_ERROR_IGNORE, true},
                 {IDC_ERROR_NORMAL, false}, {IDC_INTERACTIVE, false},  {IDC_DEPENDENT, false}};
    for (const auto& box : boxes)
        EXPECT_EQ(driver::IsChecked(main, box.id), box.checked) << "control " << box.id;

    EXPECT_EQ(driver::ControlText(main, IDC_DISPLAY_NAME), "");
    EXPECT_EQ(driver::ControlText(main, IDC_PATH), "");
    EXPECT_FALSE(driver::ComboItems(main, IDC_SERVICE_NAME).empty()); // the prefix's services
    EXPECT_EQ(driver::ControlText(main, IDC_SERVICE_NAME), "");       // none of them picked
    EXPECT_FALSE(driver::IsVisible(main, IDCANCEL));
    EXPECT_FALSE(::IsZoomed(main));
    EXPECT_EQ(driver::FocusedControlId(main), IDC_DISPLAY_NAME);
}

TEST_F(MainWindowE2E, TypedNameIsCopiedIntoTheDisplayNamePickedNameIsNot)
{
    driver::Process korvald;
    HWND main = StartToMainWindow(korvald);
    ASSERT_NE(main, nullptr);

    driver::TypeText(main, IDC_DISPLAY_NAME, "Typed before");
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_DISPLAY_NAME) == "Typed before"; }));

    // Each keystroke copies the whole name, replacing what was there.
    driver::TypeText(main, IDC_SERVICE_NAME, "K");
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_DISPLAY_NAME) == "K"; }));
    driver::TypeText(main, IDC_SERVICE_NAME, "vSvc");
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_DISPLAY_NAME) == "KvSvc"; }));
    EXPECT_EQ(driver::ControlText(main, IDC_SERVICE_NAME), "KvSvc");

    const std::vector<std::string> names = driver::ComboItems(main, IDC_SERVICE_NAME);
    ASSERT_FALSE(names.empty());
    driver::PickComboItem(main, IDC_SERVICE_NAME, static_cast<int>(names.size()) - 1);
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_SERVICE_NAME) == names.back(); }));
    EXPECT_TRUE(driver::Sync(main));
    EXPECT_EQ(driver::ControlText(main, IDC_DISPLAY_NAME), "KvSvc");
}

// Every way out asks the same question; No leaves the form as it was.
TEST_F(MainWindowE2E, EveryWayOutAsksAndNoKeepsTheForm)
{
    driver::Process korvald;
    HWND main = StartToMainWindow(korvald);
    ASSERT_NE(main, nullptr);
    FillForm(main);
    const Form before = ReadForm(main);

    const struct {
        const char* way;
        std::function<void()> act;
    } ways[] = {
        {"Exit button", [&] { driver::PressButton(main, IDOK); }},
        {"Esc key", [&] { driver::PressKey(main, VK_ESCAPE); }},
        {"close box", [&] { driver::PostSysCommand(main, SC_CLOSE); }},
        {"Enter key", [&] { driver::PressKey(main, VK_RETURN); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        way.act();
        const driver::MessageBoxInfo question = driver::AnswerMessageBox(korvald.Id(), IDNO);
        ASSERT_NE(question.hwnd, nullptr);
        EXPECT_EQ(question.text, kReallyExit);
        EXPECT_EQ(driver::StyleOf(question), static_cast<UINT>(MB_ICONQUESTION | MB_YESNO))
            << driver::IconName(question.icon);
        EXPECT_EQ(question.owner, main);
        ASSERT_TRUE(driver::WaitUntil([&] { return ::IsWindowEnabled(main) != FALSE; }));
        EXPECT_TRUE(driver::Sync(main));
        EXPECT_TRUE(korvald.Running());
        EXPECT_TRUE(::IsWindowVisible(main));
        EXPECT_TRUE(ReadForm(main) == before);
    }
}

TEST_F(MainWindowE2E, YesEndsTheProgram)
{
    driver::Process korvald;
    HWND main = StartToMainWindow(korvald);
    ASSERT_NE(main, nullptr);
    driver::PostSysCommand(main, SC_CLOSE);
    EXPECT_EQ(driver::AnswerMessageBox(korvald.Id(), IDYES).text, kReallyExit);
    ASSERT_TRUE(korvald.WaitForExit());
    EXPECT_EQ(korvald.ExitCode(), 0u);
}

TEST_F(MainWindowE2E, F1ShowsTheHelpMessage)
{
    driver::Process korvald;
    HWND main = StartToMainWindow(korvald);
    ASSERT_NE(main, nullptr);
    driver::PressKey(main, VK_F1);
    const driver::MessageBoxInfo help = driver::AnswerMessageBox(korvald.Id(), IDOK);
    EXPECT_EQ(help.text, kHelp);
    EXPECT_EQ(driver::StyleOf(help), static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK)) << driver::IconName(help.icon);
    ASSERT_TRUE(driver::WaitUntil([&] { return ::IsWindowEnabled(main) != FALSE; }));
    EXPECT_TRUE(korvald.Running());
}

TEST_F(MainWindowE2E, BrowseSetsThePathOnlyWhenAFileIsChosen)
{
    driver::Process korvald;
    HWND main = StartToMainWindow(korvald);
    ASSERT_NE(main, nullptr);
    driver::TypeText(main, IDC_SERVICE_NAME, "KvBrowse");
    driver::TypeText(main, IDC_PATH, "typed");
    ASSERT_TRUE(driver::WaitUntil([&] {
        return driver::ControlText(main, IDC_DISPLAY_NAME) == "KvBrowse" &&
               driver::ControlText(main, IDC_PATH) == "typed";
    }));
    driver::SetControlText(main, IDC_DISPLAY_NAME, "Own display");

    // Cancelled: nothing changes.
    driver::PressButton(main, IDC_BROWSE);
    HWND open = driver::WaitForTopWindow(korvald.Id(), "Open");
    ASSERT_NE(open, nullptr);
    driver::PressButton(open, IDCANCEL);
    ASSERT_TRUE(driver::WaitUntil([&] { return !::IsWindow(open) && ::IsWindowEnabled(main); }));
    EXPECT_TRUE(driver::Sync(main));
    EXPECT_EQ(driver::ControlText(main, IDC_PATH), "typed");

    // A chosen file replaces the path with its full path; the rest stays as typed.
    driver::PressButton(main, IDC_BROWSE);
    ASSERT_TRUE(driver::ChooseFileInOpenDialog(korvald.Id(), "C:\\windows\\notepad.exe"));
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_PATH) != "typed"; }));
    EXPECT_EQ(driver::ControlText(main, IDC_PATH), "C:\\windows\\notepad.exe");
    EXPECT_EQ(driver::ControlText(main, IDC_SERVICE_NAME), "KvBrowse");
    EXPECT_EQ(driver::ControlText(main, IDC_DISPLAY_NAME), "Own display");
}

TEST_F(MainWindowE2E, MaximizeIsIgnored)
{
    driver::Process korvald;
    HWND main = StartToMainWindow(korvald);
    ASSERT_NE(main, nullptr);
    RECT before, after;
    ::GetWindowRect(main, &before);
    ASSERT_TRUE(driver::SendSysCommand(main, SC_MAXIMIZE));
    ::GetWindowRect(main, &after);
    EXPECT_FALSE(::IsZoomed(main));
    EXPECT_TRUE(::EqualRect(&before, &after));

    // Minimizing is still the frame's business.
    ASSERT_TRUE(driver::SendSysCommand(main, SC_MINIMIZE));
    EXPECT_TRUE(::IsIconic(main));
}

} // namespace
