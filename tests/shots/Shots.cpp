// Puts Korvald's windows on the screen one after the other for
// scripts/screenshot: the main window with a filled form, the control window
// on a running test service, the properties window (of the test service with
// its window of more settings, and of a service run by Korvald's host), the
// dependencies window, the security audit and its Fix's question on a
// runs-as-local-system row, the About window and the exit question. Before
// each picture it prints
// "shot FILE TITLE-PATTERN" and waits for a line on its input, which the script
// sends once it has taken it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/driver/Driver.h"
#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"
#include "res/resource.h"

namespace
{

const char kMainTitle[] = "Windows NT Service Installer/Uninstaller/Controller................";
const char kDemoService[] = "KvDemo";
const char kNewService[] = "KvNewService";
const char kHostedService[] = "KvDemoHosted";
// Where the pictures' services live: a folder any Windows machine could have,
// not the build folder of the machine that took them.
const char kProgramFolder[] = "C:\\Program Files\\Korvald";

bool Fail(const char* what)
{
    std::fprintf(stderr, "shots: %s\n", what);
    return false;
}

// Copies the demo service and the host from the build folder into kProgramFolder.
bool CopyPrograms()
{
    ::CreateDirectoryA(kProgramFolder, nullptr);
    const char* const copies[][2] = {{"KvTestService.exe", "KvDemo.exe"}, {"korvaldc.exe", "korvaldc.exe"}};
    for (const auto& copy : copies) {
        const std::string target = std::string(kProgramFolder) + "\\" + copy[1];
        if (!::CopyFileA(support::BinPath(copy[0]).c_str(), target.c_str(), FALSE))
            return Fail("the programs could not be copied to the program folder");
    }
    return true;
}

// The demo service, running, with a display name of its own; the test
// service needs a log, which it keeps beside itself.
bool StartDemoService()
{
    const std::string folder = kProgramFolder;
    const std::string image = "\"" + folder + "\\KvDemo.exe\" --log \"" + folder + "\\KvDemo.log\"";
    if (!support::CreateService(kDemoService, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, image, nullptr,
                                "Korvald demo service"))
        return Fail("the demo service could not be made");
    if (!support::StartService(kDemoService) || !support::WaitForState(kDemoService, SERVICE_RUNNING))
        return Fail("the demo service did not start");
    return true;
}

// Lets the window paint, then hands it to the script and waits for its answer.
bool Shot(HWND window, const char* file, const char* titlePattern)
{
    if (!window || !driver::Sync(window))
        return Fail(file);
    ::Sleep(700);
    std::printf("shot %s %s\n", file, titlePattern);
    std::fflush(stdout);
    char answer[64];
    return std::fgets(answer, sizeof(answer), stdin) != nullptr;
}

bool ShowControlWindow(DWORD pid, HWND main)
{
    driver::PostCommand(main, IDC_CONTROL);
    HWND control = driver::WaitForTopWindow(pid, "Service control ........");
    if (!control)
        return Fail("no control window");
    // The status line reads the service's state on the window's first tick.
    driver::WaitUntil([&] { return driver::ControlText(control, IDC_STATUS).find("RUNNING") != std::string::npos; });
    if (!Shot(control, "control-window.png", "^Service control"))
        return false;
    driver::PostCommand(control, IDOK);
    return driver::WaitUntil([&] { return !::IsWindow(control); });
}

bool ShowPropertiesWindow(DWORD pid, HWND main)
{
    driver::PostCommand(main, IDC_PROPERTIES);
    const std::string title = std::string("Properties of ") + kDemoService;
    HWND properties = driver::WaitForTopWindow(pid, title.c_str());
    if (!properties)
        return Fail("no properties window");
    if (!Shot(properties, "properties-window.png", "^Properties of"))
        return false;
    driver::PostCommand(properties, IDC_PROP_MORE);
    HWND more = driver::WaitForTopWindow(pid, "More settings");
    if (!more)
        return Fail("no window of more settings");
    if (!Shot(more, "properties-more-window.png", "^More settings"))
        return false;
    driver::PostCommand(more, IDCANCEL);
    if (!driver::WaitUntil([&] { return !::IsWindow(more); }))
        return Fail("the window of more settings stayed");
    driver::PostCommand(properties, IDCANCEL);
    return driver::WaitUntil([&] { return !::IsWindow(properties); });
}

// A service run by Korvald's host, as the hosted install leaves it, with output files set.
bool MakeHostedService()
{
    if (!support::CreateService(kHostedService, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                "\"" + std::string(kProgramFolder) + "\\korvaldc.exe\" host"))
        return Fail("the hosted demo service could not be made");
    const std::string path = support::ServiceKeyPath(kHostedService) + "\\Parameters";
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return Fail("the hosted demo service's settings could not be written");
    const char* const values[][2] = {
        {"Application", "C:\\Services\\web\\server.exe"}, {"AppDirectory", "C:\\Services\\web"},
        {"AppParameters", "--port 8080 --quiet"},         {"AppStdout", "%ProgramData%\\web\\server.log"},
        {"AppStderr", "%ProgramData%\\web\\server.log"},
    };
    for (const auto& value : values)
        ::RegSetValueExA(key, value[0], 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value[1]),
                         static_cast<DWORD>(strlen(value[1]) + 1));
    const DWORD delay = 2000;
    ::RegSetValueExA(key, "AppRestartDelay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&delay), sizeof(delay));
    ::RegCloseKey(key);
    // Its program and log folder exist, so that harden's plan can read their rights.
    char logs[MAX_PATH] = {};
    ::ExpandEnvironmentStringsA("%ProgramData%\\web", logs, MAX_PATH);
    ::CreateDirectoryA("C:\\Services", nullptr);
    ::CreateDirectoryA("C:\\Services\\web", nullptr);
    ::CreateDirectoryA(logs, nullptr);
    if (!::CopyFileA(support::BinPath("kv_console.exe").c_str(), "C:\\Services\\web\\server.exe", FALSE))
        return Fail("the hosted demo service's program could not be copied");
    return true;
}

bool ShowHostedPropertiesWindow(DWORD pid, HWND main)
{
    driver::SetControlText(main, IDC_SERVICE_NAME, kHostedService);
    driver::PostCommand(main, IDC_PROPERTIES);
    const std::string title = std::string("Properties of ") + kHostedService;
    HWND properties = driver::WaitForTopWindow(pid, title.c_str());
    if (!properties)
        return Fail("no properties window of the hosted service");
    if (!Shot(properties, "properties-hosted-window.png", "^Properties of KvDemoHosted"))
        return false;
    driver::PostCommand(properties, IDCANCEL);
    return driver::WaitUntil([&] { return !::IsWindow(properties); });
}

// The Fix of the hosted service's runs-as-local-system row asks with harden's
// plan; answered No, nothing changes.
bool ShowHardenQuestion(DWORD pid, HWND audit)
{
    const HWND list = driver::Control(audit, IDC_AUDIT_LIST);
    const std::vector<std::vector<std::string>> rows = driver::ListViewRows(list, 4);
    int row = -1;
    for (size_t i = 0; i < rows.size() && row < 0; ++i)
        if (rows[i][0] == kHostedService && rows[i][1] == "runs-as-local-system")
            row = static_cast<int>(i);
    if (row < 0 || !driver::SelectListViewRow(list, row))
        return Fail("no runs-as-local-system row of the hosted demo service");
    driver::PressButton(audit, IDC_AUDIT_FIX);
    const driver::MessageBoxInfo question = driver::WaitForMessageBox(pid);
    if (!Shot(question.hwnd, "harden-question.png", "^Korvald$"))
        return false;
    driver::PressButton(question.hwnd, IDNO);
    return driver::WaitUntil([&] { return !::IsWindow(question.hwnd); });
}

bool ShowAuditWindow(DWORD pid, HWND main)
{
    ::PostMessageA(main, WM_SYSCOMMAND, IDM_AUDIT, 0);
    HWND audit = driver::WaitForTopWindow(pid, "Security audit");
    if (!audit)
        return Fail("no security audit window");
    // The list fills as the window opens; let it show its rows.
    driver::WaitUntil([&] { return !driver::ListViewRows(driver::Control(audit, IDC_AUDIT_LIST), 4).empty(); });
    if (!Shot(audit, "audit-window.png", "^Security audit$"))
        return false;
    if (!ShowHardenQuestion(pid, audit))
        return false;
    driver::PostCommand(audit, IDCANCEL);
    return driver::WaitUntil([&] { return !::IsWindow(audit); });
}

bool ShowDependenciesWindow(DWORD pid, HWND main)
{
    driver::SetControlText(main, IDC_SERVICE_NAME, "");
    driver::TypeText(main, IDC_SERVICE_NAME, kNewService);
    driver::WaitUntil([&] { return driver::ControlText(main, IDC_DISPLAY_NAME) == kNewService; });
    driver::PressButton(main, IDC_DEPENDENT);
    driver::PostCommand(main, IDC_INSTALL);
    HWND dependencies = driver::WaitForTopWindow(pid, "Dependencies");
    if (!dependencies)
        return Fail("no dependencies window");
    HWND groups = driver::Control(dependencies, IDC_GROUP_LIST);
    HWND chosen = driver::Control(dependencies, IDC_DEPENDENCY_LIST);
    driver::WaitUntil([&] { return !driver::ListItems(groups).empty(); });
    // A service already on the right, as while composing a list.
    driver::SetControlText(dependencies, IDC_SERVICES, kDemoService);
    driver::PostCommand(dependencies, IDC_ADD_SERVICE);
    driver::WaitUntil([&] { return driver::ListItems(chosen).size() == 1; });
    if (!Shot(dependencies, "dependencies-window.png", "^Dependencies$"))
        return false;
    // Cancelled, the service is created without dependencies: say OK to that.
    driver::PostCommand(dependencies, IDCANCEL);
    driver::AnswerMessageBox(pid, IDOK);
    driver::PressButton(main, IDC_DEPENDENT);
    return true;
}

bool ShowAboutWindow(DWORD pid, HWND main)
{
    driver::PostCommand(main, IDC_ABOUT);
    HWND about = driver::WaitForTopWindow(pid, "About Brannock");
    if (!about)
        return Fail("no About window");
    if (!Shot(about, "about-window.png", "^About Brannock$"))
        return false;
    driver::PostCommand(about, IDOK);
    return driver::WaitUntil([&] { return !::IsWindow(about); });
}

bool ShowEveryWindow(driver::Process& korvald)
{
    const DWORD pid = korvald.Id();
    if (!driver::AnswerMessageBox(pid, IDOK).hwnd)
        return Fail("no administrator notice");
    HWND main = driver::WaitForTopWindow(pid, kMainTitle);
    if (!main)
        return Fail("no main window");

    driver::TypeText(main, IDC_SERVICE_NAME, kDemoService);
    driver::WaitUntil([&] { return driver::ControlText(main, IDC_DISPLAY_NAME) == kDemoService; });
    driver::TypeText(main, IDC_PATH, "C:\\Services\\KvDemo.exe");
    driver::WaitUntil([&] { return driver::ControlText(main, IDC_PATH) == "C:\\Services\\KvDemo.exe"; });
    if (!Shot(main, "main-window.png", "Service Installer/Uninstaller/Controller"))
        return false;

    if (!ShowControlWindow(pid, main) || !ShowPropertiesWindow(pid, main) || !ShowHostedPropertiesWindow(pid, main) ||
        !ShowDependenciesWindow(pid, main) || !ShowAuditWindow(pid, main) || !ShowAboutWindow(pid, main))
        return false;

    driver::PostCommand(main, IDOK);
    const driver::MessageBoxInfo question = driver::WaitForMessageBox(pid);
    if (!Shot(question.hwnd, "message-box.png", "^Korvald$"))
        return false;
    driver::PressButton(question.hwnd, IDYES);
    return korvald.WaitForExit();
}

} // namespace

int main()
{
    bool shown = false;
    if (CopyPrograms() && StartDemoService() && MakeHostedService()) {
        driver::Process korvald;
        shown = korvald.Valid() && ShowEveryWindow(korvald);
    }
    driver::KillLeftovers();
    support::DeleteService(kNewService);
    support::DeleteService(kHostedService);
    support::DeleteService(kDemoService);
    return shown ? 0 : 1;
}
