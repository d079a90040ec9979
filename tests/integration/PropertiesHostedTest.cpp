// The properties window's group for a service run by Korvald's host: the
// settings of the program it runs, shown as stored in the service's Parameters
// key and written back with the rest of the window's changes. Against Wine's
// service manager and registry, on services made by the real hosted install.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "integration/PropertiesHarness.h"
#include "integration/TemplateReader.h"
#include "platform/Scm.h"
#include "services/commands/ConfigMessages.h"
#include "services/hosting/HostedInstall.h"
#include "services/hosting/HostedSettings.h"

namespace
{

using harness::GetText;
using harness::IsEnabled;
using harness::IsShown;
using harness::SetText;

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";
const int kHostedIds[] = {IDC_HOSTED_GROUP,   IDC_HOSTED_APPLICATION,  IDC_HOSTED_DIRECTORY,   IDC_HOSTED_PARAMETERS,
                          IDC_HOSTED_STDOUT,  IDC_HOSTED_STDERR,       IDC_HOSTED_EXIT,        IDC_HOSTED_RESTART_DELAY,
                          IDC_HOSTED_ROTATE,  IDC_HOSTED_ROTATE_BYTES, IDC_HOSTED_ROTATE_KEEP, IDC_HOSTED_TIMESTAMPS,
                          IDC_HOSTED_PRIORITY};

bool IsChecked(HWND dialog, int id)
{
    return ::SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND dialog, int id, bool checked)
{
    ::SendDlgItemMessageA(dialog, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

using Messages = std::vector<std::pair<std::string, UINT>>;

int Count(platform::Call call)
{
    const auto& log = platform::CallLog();
    return static_cast<int>(std::count(log.begin(), log.end(), call));
}

// Registry writes of any kind since the log was reset.
int RegistryWrites()
{
    return Count(platform::Call::RegSetValueEx) + Count(platform::Call::RegCreateKeyEx) +
           Count(platform::Call::RegDeleteValue) + Count(platform::Call::RegDeleteTree);
}

// A value of the service's Parameters key as stored: "<none>" when missing,
// otherwise its type and its text (or number).
std::string Stored(const std::string& service, const char* subkey, const char* value)
{
    std::string path = hosted::ParametersKeyPath(service);
    if (subkey)
        path += std::string("\\") + subkey;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<none>";
    DWORD type = 0;
    char data[2048] = {};
    DWORD size = sizeof(data) - 1;
    const LONG read = ::RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return "<none>";
    if (type == REG_DWORD) {
        DWORD number = 0;
        memcpy(&number, data, sizeof(number));
        return "dword:" + std::to_string(number);
    }
    return (type == REG_EXPAND_SZ ? "expand:" : type == REG_SZ ? "sz:" : "other:") + std::string(data);
}

bool ParametersKeyExists(const std::string& service)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(service).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

void SetStored(const std::string& service, const char* value, DWORD type, const std::string& text, DWORD number = 0)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, hosted::ParametersKeyPath(service).c_str(), 0,
                                               nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
    if (type == REG_DWORD)
        ::RegSetValueExA(key, value, 0, type, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    else
        ::RegSetValueExA(key, value, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
    ::RegCloseKey(key);
}

RECT ScreenRect(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

class PropertiesHostedTest : public harness::PlatformTest
{
  protected:
    // A service made by the hosted install, running kv_console with arguments.
    std::string MakeHosted()
    {
        const std::string name = cleanup.Add(support::UniqueName("KvPropHosted"));
        hosted::HostedServiceForm form;
        form.name = name;
        form.displayName = name;
        form.program = console;
        form.arguments = "--interval 50";
        platform::ScHandle scm(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        const hosted::HostedInstallResult result =
            hosted::InstallHostedService(scm.get(), form, hosted::HostProgramPath());
        EXPECT_EQ(hosted::HostedInstallStep::Done, result.step) << result.error;
        return name;
    }

    std::string MakePlain()
    {
        const std::string name = cleanup.Add(support::UniqueName("KvPropPlain"));
        EXPECT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
        return name;
    }

    Messages Shown() const
    {
        Messages shown;
        for (const auto& m : messages.Shown())
            shown.push_back({m.text, m.style});
        return shown;
    }

    support::ServiceCleanup cleanup;
    const std::string console = support::BinDir() + "\\kv_console.exe";
};

TEST(PropertiesTemplate, TheHostedGroupHasItsControlsWithTheirClasses)
{
    const harness::DialogTemplate dialog = harness::ReadDialogTemplate(IDD_PROPERTIES);
    ASSERT_TRUE(dialog.found);
    const struct {
        int id;
        const char* className;
        DWORD style; // bits that must be set
    } expected[] = {
        {IDC_HOSTED_GROUP, "BUTTON", BS_GROUPBOX},
        {IDC_HOSTED_APPLICATION, "EDIT", ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_HOSTED_DIRECTORY, "EDIT", ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_HOSTED_PARAMETERS, "EDIT", ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_HOSTED_STDOUT, "EDIT", ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_HOSTED_STDERR, "EDIT", ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_HOSTED_EXIT, "COMBOBOX", CBS_DROPDOWNLIST | WS_TABSTOP},
        {IDC_HOSTED_RESTART_DELAY, "EDIT", ES_NUMBER | WS_TABSTOP},
        {IDC_HOSTED_ROTATE, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDC_HOSTED_ROTATE_BYTES, "EDIT", ES_NUMBER | WS_TABSTOP},
        {IDC_HOSTED_ROTATE_KEEP, "EDIT", ES_NUMBER | WS_TABSTOP},
        {IDC_HOSTED_TIMESTAMPS, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDC_HOSTED_PRIORITY, "COMBOBOX", CBS_DROPDOWNLIST | WS_TABSTOP},
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.id);
        const auto found = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                        [&](const harness::TemplateControl& c) { return c.id == row.id; });
        ASSERT_NE(dialog.controls.end(), found);
        EXPECT_EQ(row.className, found->className);
        EXPECT_EQ(row.style, found->style & row.style);
        // The drop-down list of fixed items, not a box to type in.
        if (row.id == IDC_HOSTED_EXIT || row.id == IDC_HOSTED_PRIORITY) {
            EXPECT_EQ(static_cast<DWORD>(CBS_DROPDOWNLIST), found->style & 3);
        }
        EXPECT_EQ(1, std::count_if(dialog.controls.begin(), dialog.controls.end(),
                                   [&](const harness::TemplateControl& c) { return c.id == row.id; }));
    }
    const auto group = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                    [](const harness::TemplateControl& c) { return c.id == IDC_HOSTED_GROUP; });
    EXPECT_EQ("Program run by Korvald's host", group->text);
    // Every control of the group lies inside its box, above the window's buttons.
    const auto ok = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                 [](const harness::TemplateControl& c) { return c.id == IDOK; });
    for (const auto& row : expected) {
        const auto c = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                    [&](const harness::TemplateControl& t) { return t.id == row.id; });
        if (row.id == IDC_HOSTED_GROUP)
            continue;
        EXPECT_GE(c->y, group->y) << row.id;
        EXPECT_LE(c->y + 14, group->y + group->cy) << row.id;
        EXPECT_LE(c->x + c->cx, group->x + group->cx) << row.id;
    }
    EXPECT_GE(ok->y, group->y + group->cy);
}

TEST_F(PropertiesHostedTest, TheGroupShowsTheSettingsAsStored)
{
    const std::string name = MakeHosted();
    // Values as a user or another tool may have left them: unexpanded text, the
    // exit action in its subkey, a delay.
    SetStored(name, hosted::kAppStdout, REG_EXPAND_SZ, "%TEMP%\\kv out.log");
    SetStored(name, hosted::kAppStderr, REG_EXPAND_SZ, "%TEMP%\\kv out.log");
    SetStored(name, hosted::kAppRestartDelay, REG_DWORD, "", 2500);
    {
        HKEY exitKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (hosted::ParametersKeyPath(name) + "\\AppExit").c_str(), 0,
                                    nullptr, 0, KEY_SET_VALUE, nullptr, &exitKey, nullptr));
        ::RegSetValueExA(exitKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("exit"), 5);
        ::RegCloseKey(exitKey);
    }
    RECT hostedOk{}, hostedWindow{};
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        for (int id : kHostedIds) {
            EXPECT_TRUE(IsShown(dlg, id)) << id;
            EXPECT_TRUE(IsEnabled(dlg, id)) << id;
        }
        EXPECT_FALSE(IsShown(dlg, IDC_HOSTED_NOTE));
        EXPECT_EQ(console, GetText(dlg, IDC_HOSTED_APPLICATION));
        EXPECT_EQ(support::BinDir(), GetText(dlg, IDC_HOSTED_DIRECTORY));
        EXPECT_EQ("--interval 50", GetText(dlg, IDC_HOSTED_PARAMETERS));
        EXPECT_EQ("%TEMP%\\kv out.log", GetText(dlg, IDC_HOSTED_STDOUT));
        EXPECT_EQ("%TEMP%\\kv out.log", GetText(dlg, IDC_HOSTED_STDERR));
        EXPECT_EQ((std::vector<std::string>{"Restart", "Ignore", "Exit"}),
                  harness::ComboItems(::GetDlgItem(dlg, IDC_HOSTED_EXIT)));
        EXPECT_EQ(2, harness::SelectedIndex(dlg, IDC_HOSTED_EXIT)); // "exit" as stored, any case
        EXPECT_EQ("2500", GetText(dlg, IDC_HOSTED_RESTART_DELAY));
        hostedOk = ScreenRect(::GetDlgItem(dlg, IDOK));
        hostedWindow = ScreenRect(dlg);
        // OK with nothing changed writes nothing.
        platform::ResetCallLog();
        harness::Click(dlg, IDOK);
        EXPECT_FALSE(dlg.IsModalRunning());
        EXPECT_EQ(0, RegistryWrites());
    });
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ("sz:exit", Stored(name, "AppExit", nullptr)) << "not rewritten";

    // Any other service: the group is hidden and the window is shorter by its height.
    const std::string plain = MakePlain();
    harness::RunPropertiesCommand(plain, [&](CPropertiesDlg& dlg) {
        for (int id : kHostedIds)
            EXPECT_FALSE(IsShown(dlg, id)) << id;
        EXPECT_FALSE(IsShown(dlg, IDC_HOSTED_NOTE));
        const RECT ok = ScreenRect(::GetDlgItem(dlg, IDOK));
        const RECT window = ScreenRect(dlg);
        const RECT group = ScreenRect(::GetDlgItem(dlg, IDC_HOSTED_GROUP));
        const int shift = hostedOk.top - ok.top;
        EXPECT_EQ(group.top - window.top, ok.top - window.top) << "the buttons take the group's place";
        EXPECT_GT(shift, 100);
        EXPECT_EQ((hostedWindow.bottom - hostedWindow.top) - shift, window.bottom - window.top);
        EXPECT_GT(ok.top, ScreenRect(::GetDlgItem(dlg, IDC_PROP_NON_CRASH)).bottom);
        EXPECT_LT(ok.bottom, window.bottom);
        // Its own changes are written; nothing of the host's settings is.
        SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv plain renamed");
        platform::ResetCallLog();
        harness::Click(dlg, IDOK);
        EXPECT_FALSE(dlg.IsModalRunning());
        EXPECT_EQ(1, Count(platform::Call::ChangeServiceConfig));
        EXPECT_EQ(0, RegistryWrites());
    });
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ("Kv plain renamed", harness::ReadRawConfig(plain).displayName);
    EXPECT_FALSE(ParametersKeyExists(plain));
}

// Rotation, timestamps and the priority: read as stored (a count of copies of
// before reads as on), written as the other wrapper keeps them.
TEST_F(PropertiesHostedTest, RotationTimestampsAndPriorityReadAndWrite)
{
    const std::string name = MakeHosted();
    SetStored(name, hosted::kAppRotateFiles, REG_DWORD, "", 3);
    SetStored(name, hosted::kAppRotateBytes, REG_DWORD, "", 1);
    SetStored(name, hosted::kAppRotateBytesHigh, REG_DWORD, "", 2);
    SetStored(name, hosted::kAppPriority, REG_DWORD, "", BELOW_NORMAL_PRIORITY_CLASS);
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        EXPECT_TRUE(IsChecked(dlg, IDC_HOSTED_ROTATE));
        EXPECT_EQ("8589934593", GetText(dlg, IDC_HOSTED_ROTATE_BYTES)) << "the size whole, past 4 GB";
        EXPECT_EQ("0", GetText(dlg, IDC_HOSTED_ROTATE_KEEP));
        EXPECT_FALSE(IsChecked(dlg, IDC_HOSTED_TIMESTAMPS));
        EXPECT_EQ((std::vector<std::string>{"realtime", "high", "above-normal", "normal", "below-normal", "idle"}),
                  harness::ComboItems(::GetDlgItem(dlg, IDC_HOSTED_PRIORITY)));
        EXPECT_EQ(4, harness::SelectedIndex(dlg, IDC_HOSTED_PRIORITY));
        // Left alone, the count of before stays as it is.
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        EXPECT_EQ(0, RegistryWrites());

        // A size that is none is refused before anything is written.
        SetText(dlg, IDC_HOSTED_ROTATE_BYTES, "18446744073709551616");
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        EXPECT_EQ(0, RegistryWrites());
        EXPECT_EQ((Messages{{commands::kHostedRotateBytesInvalid, MB_ICONEXCLAMATION}}), Shown());
        messages.Clear();

        SetChecked(dlg, IDC_HOSTED_TIMESTAMPS, true);
        SetText(dlg, IDC_HOSTED_ROTATE_BYTES, " 1048576 ");
        SetText(dlg, IDC_HOSTED_ROTATE_KEEP, "7");
        harness::SelectIndex(dlg, IDC_HOSTED_PRIORITY, 1); // high
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        EXPECT_TRUE(messages.Shown().empty());
        EXPECT_EQ("1048576", GetText(dlg, IDC_HOSTED_ROTATE_BYTES));
        EXPECT_TRUE(IsChecked(dlg, IDC_HOSTED_TIMESTAMPS));
        EXPECT_EQ(1, harness::SelectedIndex(dlg, IDC_HOSTED_PRIORITY));

        SetChecked(dlg, IDC_HOSTED_ROTATE, false);
        harness::Click(dlg, IDOK);
        EXPECT_FALSE(dlg.IsModalRunning());
    });
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ("dword:0", Stored(name, nullptr, hosted::kAppRotateFiles));
    EXPECT_EQ("dword:1048576", Stored(name, nullptr, hosted::kAppRotateBytes));
    EXPECT_EQ("dword:0", Stored(name, nullptr, hosted::kAppRotateBytesHigh));
    EXPECT_EQ("dword:7", Stored(name, nullptr, hosted::kKorvaldRotateKeep));
    EXPECT_EQ("dword:1", Stored(name, nullptr, hosted::kAppTimestampLog));
    EXPECT_EQ("dword:" + std::to_string(HIGH_PRIORITY_CLASS), Stored(name, nullptr, hosted::kAppPriority));
}

TEST_F(PropertiesHostedTest, ChangesLandWithApplyAndOkAndOnlyWhatChangedIsWritten)
{
    const std::string name = MakeHosted();
    const std::string other = support::BinDir() + "\\kv_exit3.exe";
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        SetText(dlg, IDC_HOSTED_APPLICATION, other);
        SetText(dlg, IDC_HOSTED_STDOUT, "%TEMP%\\kv.log");
        harness::SelectIndex(dlg, IDC_HOSTED_EXIT, 1); // Ignore
        SetText(dlg, IDC_HOSTED_RESTART_DELAY, "4294967295");
        SetText(dlg, IDC_PROP_DESCRIPTION, "Kv hosted description");
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        EXPECT_TRUE(messages.Shown().empty());
        EXPECT_TRUE(dlg.IsModalRunning());
        // Application, AppStdout, the exit action and the delay: four values, no more.
        EXPECT_EQ(4, Count(platform::Call::RegSetValueEx));
        EXPECT_EQ(0, Count(platform::Call::RegDeleteValue));
        EXPECT_EQ(1, Count(platform::Call::ChangeServiceConfig2)) << "the description, in the same Apply";
        EXPECT_EQ(0, Count(platform::Call::ChangeServiceConfig));
        // The window shows what it read back.
        EXPECT_EQ(other, GetText(dlg, IDC_HOSTED_APPLICATION));
        EXPECT_EQ("%TEMP%\\kv.log", GetText(dlg, IDC_HOSTED_STDOUT));
        EXPECT_EQ(1, harness::SelectedIndex(dlg, IDC_HOSTED_EXIT));
        EXPECT_EQ("4294967295", GetText(dlg, IDC_HOSTED_RESTART_DELAY));

        // Apply again with nothing changed: no write at all.
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        EXPECT_EQ(0, RegistryWrites());

        // An emptied folder removes its value (the program's folder applies again);
        // the same delay with blanks around it is not a change.
        SetText(dlg, IDC_HOSTED_DIRECTORY, "");
        SetText(dlg, IDC_HOSTED_PARAMETERS, "--lines 3 \"two words\"");
        SetText(dlg, IDC_HOSTED_RESTART_DELAY, " 4294967295 ");
        SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv hosted renamed");
        platform::ResetCallLog();
        harness::Click(dlg, IDOK);
        EXPECT_FALSE(dlg.IsModalRunning());
        EXPECT_EQ(1, Count(platform::Call::RegDeleteValue));
        EXPECT_EQ(1, Count(platform::Call::RegSetValueEx));
        EXPECT_EQ(1, Count(platform::Call::ChangeServiceConfig));
    });
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ("expand:" + other, Stored(name, nullptr, hosted::kApplication));
    EXPECT_EQ("<none>", Stored(name, nullptr, hosted::kAppDirectory));
    EXPECT_EQ("expand:--lines 3 \"two words\"", Stored(name, nullptr, hosted::kAppParameters));
    EXPECT_EQ("expand:%TEMP%\\kv.log", Stored(name, nullptr, hosted::kAppStdout));
    EXPECT_EQ("<none>", Stored(name, nullptr, hosted::kAppStderr));
    EXPECT_EQ("sz:Ignore", Stored(name, "AppExit", nullptr));
    EXPECT_EQ("dword:4294967295", Stored(name, nullptr, hosted::kAppRestartDelay));
    EXPECT_EQ("Kv hosted renamed", harness::ReadRawConfig(name).displayName);
    EXPECT_EQ("Kv hosted description", harness::ReadRawConfig(name).description);

    // The host reads what the window wrote.
    hosted::Settings settings;
    ASSERT_EQ(ERROR_SUCCESS, hosted::ReadSettings(name, &settings));
    EXPECT_EQ(other, settings.application);
    EXPECT_EQ(support::BinDir(), settings.directory);
    EXPECT_EQ(hosted::ExitAction::Ignore, settings.exit);
    EXPECT_TRUE(settings.problems.empty());
}

TEST_F(PropertiesHostedTest, AnEmptyApplicationOrABadDelayIsRefusedBeforeAnythingIsWritten)
{
    const std::string name = MakeHosted();
    struct Row {
        int box;
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {IDC_HOSTED_APPLICATION, "", commands::kHostedApplicationEmpty},
        {IDC_HOSTED_APPLICATION, "   ", commands::kHostedApplicationEmpty},
        {IDC_HOSTED_RESTART_DELAY, "", commands::kHostedRestartDelayInvalid},
        {IDC_HOSTED_RESTART_DELAY, "ten", commands::kHostedRestartDelayInvalid},
        {IDC_HOSTED_RESTART_DELAY, "-1", commands::kHostedRestartDelayInvalid},
        {IDC_HOSTED_RESTART_DELAY, "1.5", commands::kHostedRestartDelayInvalid},
        {IDC_HOSTED_RESTART_DELAY, "4294967296", commands::kHostedRestartDelayInvalid},
        {IDC_HOSTED_RESTART_DELAY, "99999999999999999999", commands::kHostedRestartDelayInvalid},
    };
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.text) + " in " + std::to_string(row.box));
            messages.Clear();
            SetText(dlg, IDC_HOSTED_APPLICATION, console);
            SetText(dlg, IDC_HOSTED_RESTART_DELAY, "0");
            SetText(dlg, row.box, row.text);
            SetText(dlg, IDC_HOSTED_STDOUT, "C:\\kv-must-not-be-written.log");
            SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv must not be written");
            platform::ResetCallLog();
            harness::Click(dlg, IDOK);
            EXPECT_TRUE(dlg.IsModalRunning());
            EXPECT_EQ((Messages{{row.message, MB_ICONEXCLAMATION}}), Shown());
            EXPECT_EQ(::GetDlgItem(dlg, row.box), ::GetFocus());
            EXPECT_EQ(0, RegistryWrites());
            EXPECT_EQ(0, Count(platform::Call::ChangeServiceConfig));
            EXPECT_EQ(0, Count(platform::Call::ChangeServiceConfig2));
        }
    });
    EXPECT_EQ("Enter the program that Korvald's host runs: the Application cannot be empty.",
              std::string(commands::kHostedApplicationEmpty));
    EXPECT_EQ("expand:" + console, Stored(name, nullptr, hosted::kApplication));
    EXPECT_EQ("<none>", Stored(name, nullptr, hosted::kAppStdout));
    EXPECT_EQ(name, harness::ReadRawConfig(name).displayName);
}

// A failed value is named; the window stays open, shows what is stored now and
// keeps the entries not written, which the next OK writes.
TEST_F(PropertiesHostedTest, AFailedWriteNamesTheValueAndKeepsTheUnwrittenEntries)
{
    const std::string name = MakeHosted();
    const std::string other = support::BinDir() + "\\kv_exit3.exe";
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        SetText(dlg, IDC_HOSTED_APPLICATION, other);
        SetText(dlg, IDC_HOSTED_STDOUT, "C:\\kv-later.log");
        SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv written first");
        // Application is the first value set, AppStdout the second.
        platform::InjectFault(platform::Call::RegSetValueEx, 2, ERROR_ACCESS_DENIED);
        harness::Click(dlg, IDOK);
        platform::ClearFaults();
        EXPECT_TRUE(dlg.IsModalRunning());
        EXPECT_EQ(
            (Messages{{commands::HostedChangeErrorText(ERROR_ACCESS_DENIED, hosted::kAppStdout).str(), MB_ICONSTOP}}),
            Shown());
        EXPECT_EQ("Error while changing the service.\rError type:\r\t" +
                      commands::SystemText(ERROR_ACCESS_DENIED).str() +
                      "\rFailed item: the hosted program's setting AppStdout.",
                  messages.Shown()[0].text);
        EXPECT_EQ(other, GetText(dlg, IDC_HOSTED_APPLICATION));
        EXPECT_EQ("C:\\kv-later.log", GetText(dlg, IDC_HOSTED_STDOUT));
        EXPECT_EQ("Kv written first", GetText(dlg, IDC_PROP_DISPLAY_NAME));
        EXPECT_EQ("expand:" + other, Stored(name, nullptr, hosted::kApplication));
        EXPECT_EQ("<none>", Stored(name, nullptr, hosted::kAppStdout));

        // The next OK writes what is left: AppStdout alone.
        messages.Clear();
        platform::ResetCallLog();
        harness::Click(dlg, IDOK);
        EXPECT_FALSE(dlg.IsModalRunning());
        EXPECT_EQ(1, Count(platform::Call::RegSetValueEx));
        EXPECT_EQ(0, Count(platform::Call::ChangeServiceConfig));
    });
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ("expand:C:\\kv-later.log", Stored(name, nullptr, hosted::kAppStdout));
    EXPECT_EQ("Kv written first", harness::ReadRawConfig(name).displayName);

    // The service's own write failing ends the apply before the host's settings.
    messages.Clear();
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv never");
        SetText(dlg, IDC_HOSTED_PARAMETERS, "--never");
        platform::InjectFault(platform::Call::ChangeServiceConfig, 1, ERROR_SERVICE_DATABASE_LOCKED);
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        platform::ClearFaults();
        EXPECT_EQ(0, RegistryWrites());
        EXPECT_EQ("--never", GetText(dlg, IDC_HOSTED_PARAMETERS));
        harness::Click(dlg, IDCANCEL);
    });
    EXPECT_EQ((Messages{{commands::ChangeErrorText(ERROR_SERVICE_DATABASE_LOCKED, scm::ConfigPart::Base).str(),
                         MB_ICONSTOP}}),
              Shown());
    EXPECT_EQ("expand:--interval 50", Stored(name, nullptr, hosted::kAppParameters));

    // The key cannot be made: named as the host's settings.
    EXPECT_EQ("Error while changing the service.\rError type:\r\t" + commands::SystemText(ERROR_ACCESS_DENIED).str() +
                  "\rFailed item: the hosted program's settings (key Parameters).",
              commands::HostedChangeErrorText(ERROR_ACCESS_DENIED, "Parameters").str());
}

// Whether the group is shown, and so written, follows the ImagePath as the window
// read it: the settings the user saw are written even when the same Apply
// moves the service off the host; after it the group follows the new path.
TEST_F(PropertiesHostedTest, TheImagePathAsReadDecidesAndTheGroupFollowsItAfterTheWrite)
{
    const std::string name = MakeHosted();
    std::string hostPath;
    ASSERT_TRUE(support::ReadString(name, "ImagePath", hostPath));
    harness::RunPropertiesCommand(name, [&](CPropertiesDlg& dlg) {
        SetText(dlg, IDC_PROP_PATH, console + " --interval 50");
        SetText(dlg, IDC_HOSTED_STDOUT, "C:\\kv-seen.log");
        harness::Click(dlg, IDC_APPLY);
        EXPECT_TRUE(messages.Shown().empty());
        for (int id : kHostedIds)
            EXPECT_FALSE(IsShown(dlg, id)) << id;

        // Back to the host: the group is shown again with what is stored.
        SetText(dlg, IDC_PROP_PATH, hostPath);
        harness::Click(dlg, IDC_APPLY);
        for (int id : kHostedIds)
            EXPECT_TRUE(IsShown(dlg, id)) << id;
        EXPECT_EQ("C:\\kv-seen.log", GetText(dlg, IDC_HOSTED_STDOUT));
        harness::Click(dlg, IDCANCEL);
    });
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ("expand:C:\\kv-seen.log", Stored(name, nullptr, hosted::kAppStdout));

    // A service moved onto the host in this Apply had no group to write: its
    // settings start empty, and the first one typed makes the key.
    const std::string plain = MakePlain();
    harness::RunPropertiesCommand(plain, [&](CPropertiesDlg& dlg) {
        SetText(dlg, IDC_PROP_PATH, hostPath);
        platform::ResetCallLog();
        harness::Click(dlg, IDC_APPLY);
        EXPECT_EQ(0, RegistryWrites());
        EXPECT_FALSE(ParametersKeyExists(plain));
        EXPECT_TRUE(IsShown(dlg, IDC_HOSTED_APPLICATION));
        EXPECT_EQ("", GetText(dlg, IDC_HOSTED_APPLICATION));
        EXPECT_EQ(0, harness::SelectedIndex(dlg, IDC_HOSTED_EXIT)); // Restart, the default
        EXPECT_EQ("0", GetText(dlg, IDC_HOSTED_RESTART_DELAY));
        // An Application still empty and untouched does not stop other changes.
        SetText(dlg, IDC_PROP_DISPLAY_NAME, "Kv moved to the host");
        harness::Click(dlg, IDC_APPLY);
        EXPECT_TRUE(messages.Shown().empty());
        EXPECT_FALSE(ParametersKeyExists(plain));
        SetText(dlg, IDC_HOSTED_APPLICATION, console);
        harness::Click(dlg, IDOK);
        EXPECT_FALSE(dlg.IsModalRunning());
    });
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ("expand:" + console, Stored(plain, nullptr, hosted::kApplication));
    EXPECT_EQ("<none>", Stored(plain, nullptr, hosted::kAppRestartDelay)) << "only what was typed";
}

// Settings that cannot be read are not shown as if they were empty: the group
// is off with its note, nothing of it is written, and the next read brings it back.
TEST_F(PropertiesHostedTest, SettingsThatCannotBeReadAreOffWithTheirNote)
{
    const std::string name = MakeHosted();
    platform::ScHandle scm(platform::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    platform::ScHandle service(platform::OpenServiceA(scm.get(), name.c_str(), scm::kConfigReadAccess));
    ASSERT_TRUE(service);
    // The window reads the service's configuration first, then opens the Parameters key.
    platform::ResetCallLog();
    scm::ServiceConfig config;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::ReadServiceConfig(service.get(), name, &config));
    const int opensBefore = Count(platform::Call::RegOpenKeyEx);

    CPropertiesDlg dialog(scm.get(), service.get(), name.c_str());
    bool ran = false;
    CDialog::ModalHook previous = CDialog::SetModalHook([&](CDialog& d, bool starting) {
        if (!starting || &d != &dialog)
            return;
        ran = true;
        platform::ClearFaults();
        EXPECT_TRUE(IsShown(dialog, IDC_HOSTED_NOTE));
        EXPECT_EQ("Could not be read.", GetText(dialog, IDC_HOSTED_NOTE));
        for (int id : kHostedIds) {
            if (id != IDC_HOSTED_GROUP) {
                EXPECT_FALSE(IsEnabled(dialog, id)) << id;
            }
        }
        EXPECT_EQ("", GetText(dialog, IDC_HOSTED_APPLICATION));
        SetText(dialog, IDC_PROP_DISPLAY_NAME, "Kv written beside");
        platform::ResetCallLog();
        harness::Click(dialog, IDC_APPLY);
        EXPECT_TRUE(messages.Shown().empty());
        EXPECT_EQ(1, Count(platform::Call::ChangeServiceConfig));
        EXPECT_EQ(0, RegistryWrites());
        // Read again after the write: the settings are there.
        EXPECT_FALSE(IsShown(dialog, IDC_HOSTED_NOTE));
        EXPECT_TRUE(IsEnabled(dialog, IDC_HOSTED_APPLICATION));
        EXPECT_EQ(console, GetText(dialog, IDC_HOSTED_APPLICATION));
        harness::Click(dialog, IDCANCEL);
    });
    platform::InjectFault(platform::Call::RegOpenKeyEx, opensBefore + 1, ERROR_ACCESS_DENIED);
    dialog.DoModal();
    platform::ClearFaults();
    CDialog::SetModalHook(std::move(previous));
    EXPECT_TRUE(ran);
    EXPECT_EQ("Kv written beside", harness::ReadRawConfig(name).displayName);
    EXPECT_EQ("expand:" + console, Stored(name, nullptr, hosted::kApplication));
}

} // namespace
