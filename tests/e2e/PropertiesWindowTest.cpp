// The properties window of Korvald.exe driven through its real controls: the
// service's configuration shown, changed with Apply and OK, and the checks
// that keep it open.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "e2e/driver/Driver.h"
#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"
#include "support/TestService.h"
#include "res/resource.h"

namespace
{

using support::TestService;

// A value of the service's key, straight from the registry: its bytes, or "<none>".
std::string RegistryValue(const std::string& name, const char* value)
{
    HKEY key = nullptr;
    const std::string path = support::ServiceKeyPath(name);
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<none>";
    char data[4096] = {};
    DWORD size = sizeof(data) - 1;
    const LONG read = ::RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(data, size) : "<none>";
}

std::string RegistryText(const std::string& name, const char* value)
{
    const std::string data = RegistryValue(name, value);
    return data.c_str();
}

DWORD RegistryNumber(const std::string& name, const char* value)
{
    const std::string data = RegistryValue(name, value);
    DWORD number = 0xFFFFFFFF;
    if (data.size() == sizeof(number))
        memcpy(&number, data.data(), sizeof(number));
    return number;
}

class PropertiesWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        name = "KvE2EProp_" + std::to_string(::GetCurrentProcessId());
        service = std::make_unique<TestService>(KORVALD_BIN_DIR, name, "", SERVICE_DEMAND_START, "Kv shown name");
        ASSERT_TRUE(service->installed());
        korvald = std::make_unique<driver::Process>();
        ASSERT_TRUE(korvald->Valid());
        main = driver::StartToMainWindow(*korvald);
        ASSERT_NE(nullptr, main);
        driver::TypeText(main, IDC_SERVICE_NAME, name);
        ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(main, IDC_SERVICE_NAME) == name; }));
        ASSERT_TRUE(driver::Sync(main));
    }

    void TearDown() override
    {
        korvald.reset();
        driver::KillLeftovers();
        service.reset();
    }

    HWND OpenProperties()
    {
        driver::PostCommand(main, IDC_PROPERTIES);
        HWND window = driver::WaitForTopWindow(korvald->Id(), "Properties of " + name);
        EXPECT_NE(nullptr, window);
        return window;
    }

    bool WaitClosed(HWND window)
    {
        return driver::WaitUntil([&] { return !::IsWindow(window) || !::IsWindowVisible(window); });
    }

    // The preshutdown time the service manager holds; 0 when it cannot be read.
    DWORD PreshutdownMs() const
    {
        SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE handle = scm ? ::OpenServiceA(scm, name.c_str(), SERVICE_QUERY_CONFIG) : nullptr;
        SERVICE_PRESHUTDOWN_INFO info{};
        DWORD needed = 0;
        const BOOL read = handle && ::QueryServiceConfig2A(handle, SERVICE_CONFIG_PRESHUTDOWN_INFO,
                                                           reinterpret_cast<BYTE*>(&info), sizeof(info), &needed);
        if (handle)
            ::CloseServiceHandle(handle);
        if (scm)
            ::CloseServiceHandle(scm);
        return read ? info.dwPreshutdownTimeout : 0;
    }

    std::string name;
    std::unique_ptr<TestService> service;
    std::unique_ptr<driver::Process> korvald;
    HWND main = nullptr;
};

TEST_F(PropertiesWindowTest, ChangesGoToTheServiceWithApplyAndOk)
{
    HWND window = OpenProperties();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ("Kv shown name", driver::ControlText(window, IDC_PROP_DISPLAY_NAME));
    EXPECT_EQ(4, driver::ComboSelection(window, IDC_PROP_START_TYPE));    // Manual
    EXPECT_EQ(0, driver::ComboSelection(window, IDC_PROP_ERROR_CONTROL)); // Ignore
    EXPECT_TRUE(driver::IsChecked(window, IDC_PROP_LOCAL_SYSTEM));
    EXPECT_EQ("Stopped", driver::ControlText(window, IDC_PROP_STATE));
    // Wine has no recovery actions: the note says so and the boxes are off.
    EXPECT_TRUE(driver::IsVisible(window, IDC_PROP_RECOVERY_NOTE));
    EXPECT_EQ("Not supported by this system.", driver::ControlText(window, IDC_PROP_RECOVERY_NOTE));
    EXPECT_FALSE(driver::IsEnabled(window, IDC_PROP_FIRST_FAILURE));
    EXPECT_FALSE(driver::IsEnabled(window, IDC_PROP_ACCOUNT));

    driver::SetControlText(window, IDC_PROP_DISPLAY_NAME, "");
    driver::TypeText(window, IDC_PROP_DISPLAY_NAME, "Kv renamed");
    driver::TypeText(window, IDC_PROP_DESCRIPTION, "Typed in the window");
    driver::PickComboItem(window, IDC_PROP_START_TYPE, 2);    // Automatic
    driver::PickComboItem(window, IDC_PROP_ERROR_CONTROL, 1); // Normal
    ASSERT_TRUE(
        driver::WaitUntil([&] { return driver::ControlText(window, IDC_PROP_DESCRIPTION) == "Typed in the window"; }));
    driver::PressButton(window, IDC_APPLY);
    ASSERT_TRUE(driver::WaitUntil([&] { return RegistryText(name, "DisplayName") == "Kv renamed"; }));
    EXPECT_TRUE(driver::WaitUntil([&] { return RegistryText(name, "Description") == "Typed in the window"; }));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), RegistryNumber(name, "Start"));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_NORMAL), RegistryNumber(name, "ErrorControl"));
    ASSERT_TRUE(driver::Sync(window));
    EXPECT_TRUE(::IsWindowVisible(window)) << "Apply leaves the window open";
    EXPECT_EQ(nullptr, driver::FindMessageBox(korvald->Id()));

    // Another account whose passwords differ: refused, nothing written, the window stays.
    driver::PressButton(window, IDC_PROP_THIS_ACCOUNT);
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::IsEnabled(window, IDC_PROP_PASSWORD); }));
    EXPECT_FALSE(driver::IsEnabled(window, IDC_PROP_INTERACTIVE));
    driver::TypeText(window, IDC_PROP_ACCOUNT, "kvsomeone");
    driver::TypeText(window, IDC_PROP_PASSWORD, "one");
    driver::TypeText(window, IDC_PROP_CONFIRM, "two");
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(window, IDC_PROP_ACCOUNT) == "kvsomeone"; }));
    driver::PressButton(window, IDOK);
    const driver::MessageBoxInfo box = driver::AnswerMessageBox(korvald->Id(), IDOK);
    EXPECT_EQ("The passwords do not match.", box.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), driver::StyleOf(box));
    ASSERT_TRUE(driver::Sync(window));
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ("LocalSystem", RegistryText(name, "ObjectName"));

    // Back to Local System, and OK: nothing more to write, the window ends.
    driver::PressButton(window, IDC_PROP_LOCAL_SYSTEM);
    ASSERT_TRUE(driver::WaitUntil([&] { return !driver::IsEnabled(window, IDC_PROP_PASSWORD); }));
    driver::PressButton(window, IDOK);
    EXPECT_TRUE(WaitClosed(window));
    EXPECT_EQ(nullptr, driver::FindMessageBox(korvald->Id()));
    EXPECT_TRUE(driver::WaitUntil([&] { return ::IsWindowEnabled(main) != FALSE; }));
    EXPECT_EQ("Kv renamed", RegistryText(name, "DisplayName"));
}

TEST_F(PropertiesWindowTest, CancelWritesNothingAndAnUnknownNameOpensNoWindow)
{
    HWND window = OpenProperties();
    ASSERT_NE(nullptr, window);
    driver::SetControlText(window, IDC_PROP_DISPLAY_NAME, "Kv never written");
    driver::PressButton(window, IDCANCEL);
    EXPECT_TRUE(WaitClosed(window));
    EXPECT_EQ("Kv shown name", RegistryText(name, "DisplayName"));

    driver::SetControlText(main, IDC_SERVICE_NAME, "KvNoSuchService_" + std::to_string(::GetCurrentProcessId()));
    driver::PostCommand(main, IDC_PROPERTIES);
    const driver::MessageBoxInfo box = driver::AnswerMessageBox(korvald->Id(), IDOK);
    EXPECT_EQ("Error while opening the service.\rError type:\r\tService does not exist.", box.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), driver::StyleOf(box));
    ASSERT_TRUE(driver::Sync(main));
    EXPECT_TRUE(driver::TopWindows(korvald->Id()).size() == 1u) << "no properties window";
}

// The second window holds the settings the first has no room for. Wine keeps
// the preshutdown time but answers 124 to the SID type and the required
// privileges: their notes say so and their boxes are off. What the window
// takes is written by the properties window's Apply.
TEST_F(PropertiesWindowTest, MoreSettingsShowWhatTheSystemKeepsAndApplyWritesThem)
{
    HWND window = OpenProperties();
    ASSERT_NE(nullptr, window);
    driver::PressButton(window, IDC_PROP_MORE);
    HWND more = driver::WaitForTopWindow(korvald->Id(), "More settings");
    ASSERT_NE(nullptr, more);
    // Wine keeps no security descriptor (its answer has no owner): off, with the note.
    for (const int note : {IDC_MORE_SID_TYPE_NOTE, IDC_MORE_PRIVILEGES_NOTE, IDC_MORE_SECURITY_NOTE}) {
        EXPECT_TRUE(driver::IsVisible(more, note)) << note;
        EXPECT_EQ("Not supported by this system.", driver::ControlText(more, note));
    }
    EXPECT_FALSE(driver::IsEnabled(more, IDC_MORE_SID_TYPE));
    EXPECT_FALSE(driver::IsEnabled(more, IDC_MORE_PRIVILEGES));
    EXPECT_FALSE(driver::IsEnabled(more, IDC_MORE_SECURITY));
    EXPECT_FALSE(driver::IsVisible(more, IDC_MORE_PRESHUTDOWN_NOTE));
    EXPECT_TRUE(driver::IsEnabled(more, IDC_MORE_PRESHUTDOWN));
    EXPECT_EQ((std::vector<std::string>{"None", "Unrestricted", "Restricted"}),
              driver::ComboItems(more, IDC_MORE_SID_TYPE));

    // A time past a DWORD is refused and the window stays.
    driver::SetControlText(more, IDC_MORE_PRESHUTDOWN, "4294967296");
    driver::PressButton(more, IDOK);
    const driver::MessageBoxInfo box = driver::AnswerMessageBox(korvald->Id(), IDOK);
    EXPECT_EQ("Enter a whole number of milliseconds from 0 to 4294967295.", box.text);
    ASSERT_TRUE(driver::Sync(more));
    EXPECT_TRUE(::IsWindowVisible(more));

    driver::SetControlText(more, IDC_MORE_PRESHUTDOWN, "");
    driver::TypeText(more, IDC_MORE_PRESHUTDOWN, "9000");
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(more, IDC_MORE_PRESHUTDOWN) == "9000"; }));
    driver::PressButton(more, IDOK);
    ASSERT_TRUE(WaitClosed(more));
    EXPECT_NE(9000u, PreshutdownMs()) << "nothing is written before Apply";
    driver::PressButton(window, IDC_APPLY);
    EXPECT_TRUE(driver::WaitUntil([&] { return PreshutdownMs() == 9000u; }));
    ASSERT_TRUE(driver::Sync(window));
    EXPECT_EQ(nullptr, driver::FindMessageBox(korvald->Id()));

    // Opened again, the window shows what the service now holds.
    driver::PressButton(window, IDC_PROP_MORE);
    more = driver::WaitForTopWindow(korvald->Id(), "More settings");
    ASSERT_NE(nullptr, more);
    EXPECT_EQ("9000", driver::ControlText(more, IDC_MORE_PRESHUTDOWN));
    driver::PressButton(more, IDCANCEL);
    ASSERT_TRUE(WaitClosed(more));
}

// Wine keeps no triggers: their box, one trigger a line, is off with the note
// beneath it, and the window's buttons sit below both.
TEST_F(PropertiesWindowTest, MoreSettingsShowTheTriggersAsNotSupportedUnderWine)
{
    HWND window = OpenProperties();
    ASSERT_NE(nullptr, window);
    driver::PressButton(window, IDC_PROP_MORE);
    HWND more = driver::WaitForTopWindow(korvald->Id(), "More settings");
    ASSERT_NE(nullptr, more);
    EXPECT_TRUE(driver::IsVisible(more, IDC_MORE_TRIGGERS_NOTE));
    EXPECT_EQ("Not supported by this system.", driver::ControlText(more, IDC_MORE_TRIGGERS_NOTE));
    EXPECT_FALSE(driver::IsEnabled(more, IDC_MORE_TRIGGERS));
    const HWND box = ::GetDlgItem(more, IDC_MORE_TRIGGERS);
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE((::GetWindowLongA(box, GWL_STYLE) & ES_MULTILINE) != 0) << "one trigger a line";
    RECT boxRect{}, noteRect{}, okRect{};
    ::GetWindowRect(box, &boxRect);
    ::GetWindowRect(::GetDlgItem(more, IDC_MORE_TRIGGERS_NOTE), &noteRect);
    ::GetWindowRect(::GetDlgItem(more, IDOK), &okRect);
    EXPECT_LE(boxRect.bottom, noteRect.top);
    EXPECT_LE(noteRect.bottom, okRect.top);
    driver::PressButton(more, IDCANCEL);
    ASSERT_TRUE(WaitClosed(more));
}

// A service run by Korvald's host, made as the hosted install makes it: the
// properties window shows its program's settings in a group of its own and
// writes what the user changes there.
class HostedPropertiesWindowTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        driver::KillLeftovers();
        support::DeleteService(name);
    }
    const std::string name = support::UniqueName("KvE2EPropHost");
};

TEST_F(HostedPropertiesWindowTest, TheHostedProgramsSettingsAreShownAndWritten)
{
    const std::string program = KORVALD_BIN_DIR "\\kv_console.exe";
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       "\"" KORVALD_BIN_DIR "\\korvaldc.exe\" host"));
    const std::string parameters = support::ServiceKeyPath(name) + "\\Parameters";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, parameters.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                               nullptr, &key, nullptr));
    ::RegSetValueExA(key, "Application", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                     static_cast<DWORD>(program.size() + 1));
    ::RegSetValueExA(key, "AppParameters", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("--interval 50"), 14);
    ::RegCloseKey(key);

    driver::Process korvald;
    ASSERT_TRUE(korvald.Valid());
    HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);
    driver::SetControlText(main, IDC_SERVICE_NAME, name);
    ASSERT_TRUE(driver::Sync(main));
    driver::PostCommand(main, IDC_PROPERTIES);
    HWND window = driver::WaitForTopWindow(korvald.Id(), "Properties of " + name);
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(driver::IsVisible(window, IDC_HOSTED_GROUP));
    EXPECT_EQ("Program run by Korvald's host", driver::ControlText(window, IDC_HOSTED_GROUP));
    EXPECT_EQ(program, driver::ControlText(window, IDC_HOSTED_APPLICATION));
    EXPECT_EQ("--interval 50", driver::ControlText(window, IDC_HOSTED_PARAMETERS));
    EXPECT_EQ("", driver::ControlText(window, IDC_HOSTED_STDOUT));
    EXPECT_EQ((std::vector<std::string>{"Restart", "Ignore", "Exit"}), driver::ComboItems(window, IDC_HOSTED_EXIT));
    EXPECT_EQ(0, driver::ComboSelection(window, IDC_HOSTED_EXIT));
    EXPECT_EQ("0", driver::ControlText(window, IDC_HOSTED_RESTART_DELAY));

    // An emptied program is refused through the window's own message box.
    driver::SetControlText(window, IDC_HOSTED_APPLICATION, "");
    driver::PressButton(window, IDOK);
    const driver::MessageBoxInfo box = driver::AnswerMessageBox(korvald.Id(), IDOK);
    EXPECT_EQ("Enter the program that Korvald's host runs: the Application cannot be empty.", box.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), driver::StyleOf(box));
    ASSERT_TRUE(driver::Sync(window));
    EXPECT_EQ(program, RegistryText(name + "\\Parameters", "Application"));

    driver::TypeText(window, IDC_HOSTED_APPLICATION, program);
    driver::TypeText(window, IDC_HOSTED_STDOUT, "C:\\kv e2e.log");
    driver::PickComboItem(window, IDC_HOSTED_EXIT, 2); // Exit
    driver::SetControlText(window, IDC_HOSTED_RESTART_DELAY, "");
    driver::TypeText(window, IDC_HOSTED_RESTART_DELAY, "250");
    ASSERT_TRUE(driver::WaitUntil([&] { return driver::ControlText(window, IDC_HOSTED_RESTART_DELAY) == "250"; }));
    driver::PressButton(window, IDOK);
    EXPECT_TRUE(driver::WaitUntil([&] { return !::IsWindow(window) || !::IsWindowVisible(window); }));
    EXPECT_EQ(nullptr, driver::FindMessageBox(korvald.Id()));
    EXPECT_EQ("C:\\kv e2e.log", RegistryText(name + "\\Parameters", "AppStdout"));
    EXPECT_EQ("Exit", RegistryText(name + "\\Parameters\\AppExit", ""));
    EXPECT_EQ(250u, RegistryNumber(name + "\\Parameters", "AppRestartDelay"));
    EXPECT_EQ(program, RegistryText(name + "\\Parameters", "Application"));
    EXPECT_EQ("--interval 50", RegistryText(name + "\\Parameters", "AppParameters"));
}

} // namespace
