// Every SCM and registry call of every command, made to fail in turn.
//
// Each command runs once to record the calls it makes; then it runs again once
// per recorded call with that call failing, once for each error code the
// command tells apart and once with a code it does not. Calls repeated once per
// installed service (the name list's loop) are tried at their first and last
// occurrence: every turn of the loop takes the same path. After each run
// the sweep checks the messages (text and style), what the windows did, the
// window's handle fields and the platform layer's open-handle counts. A second
// pass makes every call of one kind fail at once, which catches loops that
// retry for ever. The sweep ends with one line of figures.
//
// The link opener shows nothing itself: its runs check the code it gives back
// and that the .htm open command (the link_logger fixture) ran only when its
// set-up worked.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "about/LinkOpener.h"
#include "services/commands/ControlMessages.h"
#include "control/ServiceControlDlg.h"
#include "dependencies/DependenciesDlg.h"
#include "support/LinkHandler.h"
#include "support/TestService.h"
#include "framework/SystemMessage.h"
#include "framework/WaitCursor.h"
#include "services/commands/InstallMessages.h"
#include "installer/InstallerDlg.h"
#include "listbox/ServiceListBox.h"
#include "integration/Controls.h"
#include "integration/Harness.h"
#include "integration/WindowRunner.h"
#include "platform/Lsa.h"
#include "properties/PropertiesDlg.h"
#include "services/commands/ConfigMessages.h"

namespace
{

using harness::Click;
using harness::FormOnlyInstallerDlg;
using harness::Text;

using platform::Call;
using support::TestService;

const UINT kStop = MB_ICONSTOP;
const UINT kQuestion = MB_ICONQUESTION | MB_YESNO;
const char kScmOpenFailed[] = "Error while opening Service Control Manager.";
const char kQueryFailed[] = "Error : Acces to service is denied.";
const char kInstalled[] = "New service registered. Installation completed successfuly";
const char kAdminNotice[] = "You must either be logged on as an Administrator,\rOR\rYou must have Administrative "
                            "rights to use this utility.";
const char kConfirmUninstall[] = "Do you really want to delete the specified service?";
const char kMarkedForDeletion[] = "The service has been marked for deletion.\r"
                                  "You will have to restart the system for complete\runinstall.";
const char kGroupOrderKey[] = "System\\CurrentControlSet\\Control\\ServiceGroupOrder";
const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

// The account the sweep's named-account runs give a service: the user running the tests.
std::string sweepUser;

// A code no table of the program has a line for.
const DWORD kUntold = ERROR_GEN_FAILURE;

// The codes the program tells apart after a failure of each kind of call; the
// sweep adds kUntold to each, which is all that kinds no caller tells apart get.
// `repeated`: the call is made once per installed service, by the name list.
std::vector<DWORD> ToldApart(Call call, bool repeated)
{
    switch (call) {
    case Call::OpenService:
        // The name list skips a name it cannot open, whatever the reason.
        if (repeated)
            return {};
        return {ERROR_ACCESS_DENIED, ERROR_INVALID_NAME, ERROR_SERVICE_DOES_NOT_EXIST};
    case Call::CreateService:
        return {ERROR_ACCESS_DENIED, ERROR_DUP_NAME, ERROR_DUPLICATE_SERVICE_NAME, ERROR_INVALID_NAME,
                ERROR_SERVICE_EXISTS};
    case Call::DeleteService: return {ERROR_ACCESS_DENIED, ERROR_SERVICE_MARKED_FOR_DELETE};
    case Call::StartService:
        return {ERROR_PATH_NOT_FOUND,
                ERROR_ACCESS_DENIED,
                ERROR_SERVICE_REQUEST_TIMEOUT,
                ERROR_SERVICE_DATABASE_LOCKED,
                ERROR_SERVICE_DISABLED,
                ERROR_SERVICE_DEPENDENCY_FAIL,
                ERROR_SERVICE_LOGON_FAILED,
                ERROR_SERVICE_MARKED_FOR_DELETE,
                ERROR_SERVICE_DEPENDENCY_DELETED};
    case Call::ControlService:
        return {ERROR_ACCESS_DENIED, ERROR_DEPENDENT_SERVICES_RUNNING, ERROR_INVALID_SERVICE_CONTROL,
                ERROR_SERVICE_REQUEST_TIMEOUT};
    // The name list asks for a bigger buffer on these two.
    case Call::QueryServiceConfig: return {ERROR_INSUFFICIENT_BUFFER};
    case Call::EnumServicesStatus: return {ERROR_MORE_DATA};
    // The dependencies window shows the system's text of whatever code the open gave;
    // the link opener gives up its fallback on any code (a missing key is the usual one).
    case Call::RegOpenKeyEx: return {ERROR_FILE_NOT_FOUND};
    // The link opener's read of a default value: one too long for its buffer.
    // (kUntold happens to be the shell's code for an unknown scheme, so it alone
    // could not show which code the opener gave back.)
    case Call::RegQueryValue: return {ERROR_MORE_DATA};
    // The rest are not told apart: any failure takes the same way.
    default: return {};
    }
}

// Closing is never made to fail (the counts must stay true).
bool CanFail(Call call)
{
    return call != Call::CloseServiceHandle && call != Call::RegCloseKey && call != Call::LsaClose &&
           call != Call::CloseHandle;
}

using Messages = std::vector<std::pair<std::string, UINT>>;

std::string Show(const Messages& messages)
{
    std::string text;
    for (const auto& m : messages) {
        std::string line = m.first;
        std::replace(line.begin(), line.end(), '\r', '|');
        std::replace(line.begin(), line.end(), '\t', ' ');
        text += "[" + line + " /" + std::to_string(m.second) + "] ";
    }
    return text;
}

// What one run showed and did.
struct Observed {
    Messages messages;
    std::string window; // what the windows did, in the command's own words
};

// What a run with a fault must show and do.
struct Expected {
    Messages messages;
    std::string window;
};

// Where a fault is put: the occurrence-th call of its kind (0: every one, -1:
// no fault), at `index` in the calls a run without faults made.
struct Point {
    Call call;
    int occurrence;
    DWORD error;
    size_t index;
    const std::vector<Call>* log;

    // How many calls of `kind` the run made from position `from` up to this point, both included.
    int CountSince(Call kind, size_t from) const
    {
        return static_cast<int>(
            std::count(log->begin() + static_cast<long>(from), log->begin() + static_cast<long>(index) + 1, kind));
    }
    // Position of the first call of `kind`, or the end.
    size_t First(Call kind) const
    {
        return static_cast<size_t>(std::find(log->begin(), log->end(), kind) - log->begin());
    }
};

// A word "what:?" of an expected window description matches any "what:..." word.
bool Matches(const std::string& expected, const std::string& observed)
{
    auto words = [](const std::string& text) {
        std::vector<std::string> out;
        size_t i = 0;
        while (i < text.size()) {
            const size_t j = text.find(' ', i);
            const std::string word = text.substr(i, j == std::string::npos ? std::string::npos : j - i);
            if (!word.empty())
                out.push_back(word);
            if (j == std::string::npos)
                break;
            i = j + 1;
        }
        return out;
    };
    const std::vector<std::string> e = words(expected), o = words(observed);
    if (e.size() != o.size())
        return false;
    for (size_t i = 0; i < e.size(); ++i) {
        const size_t colon = e[i].find(':');
        const bool any = colon != std::string::npos && e[i].substr(colon) == ":?";
        if (any ? o[i].compare(0, colon + 1, e[i], 0, colon + 1) != 0 : e[i] != o[i])
            return false;
    }
    return true;
}

// One command of the sweep.
struct Command {
    std::string name;
    std::function<void()> prepare;             // before every run
    std::function<Observed()> run;             // one run, faults already set
    std::function<void(bool faulted)> cleanUp; // after every run: removes what the run made
    std::function<Expected(const Point&)> expect;
};

// The ServiceGroupOrder key with one group of ours, as it was before afterwards.
class GroupKeyFixture
{
  public:
    GroupKeyFixture() : m_value(support::UniqueName("KvSweepValue")), m_group(support::UniqueName("KvSweepGroup"))
    {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGroupOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition) != ERROR_SUCCESS)
            return;
        m_created = disposition == REG_CREATED_NEW_KEY;
        const std::string data = m_group + '\0' + '\0';
        ::RegSetValueExA(key, m_value.c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size()));
        ::RegCloseKey(key);
    }
    ~GroupKeyFixture()
    {
        if (m_created) {
            ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGroupOrderKey);
            return;
        }
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGroupOrderKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            ::RegDeleteValueA(key, m_value.c_str());
            ::RegCloseKey(key);
        }
    }
    const std::string& group() const { return m_group; }

  private:
    std::string m_value;
    std::string m_group;
    bool m_created = false;
};

bool ServiceExists(const std::string& name)
{
    DWORD type = 0;
    return support::ReadDword(name, "Type", type);
}

// The name list compared with the one a run without faults gave.
std::string CompareList(const std::vector<std::string>& items, const std::vector<std::string>& baseline)
{
    if (items == baseline)
        return "all";
    if (items.empty())
        return "empty";
    if (items.size() + 1 == baseline.size()) {
        size_t i = 0;
        while (i < items.size() && items[i] == baseline[i])
            ++i;
        if (std::equal(items.begin() + static_cast<long>(i), items.end(), baseline.begin() + static_cast<long>(i) + 1))
            return "all"; // one name left out: the one whose call failed
    }
    return "changed";
}

class FaultSweepTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        CDialog::SetModalHook(nullptr);
        harness::PlatformTest::TearDown();
    }

    // Runs the command with the fault (none when occurrence < 0) and checks it.
    void RunOnce(Command& command, const Point& point, bool strict)
    {
        const Call call = point.call;
        const int occurrence = point.occurrence;
        const DWORD error = point.error;
        std::string where = command.name;
        if (occurrence >= 0)
            where += std::string(": ") + platform::CallName(call) + " #" +
                     (occurrence == 0 ? std::string("every") : std::to_string(occurrence)) + " fails with " +
                     std::to_string(error);
        SCOPED_TRACE(where);
        // KV_SWEEP_TRACE=1 names each run as it starts, to find one that hangs.
        if (::getenv("KV_SWEEP_TRACE")) {
            std::printf("%s\n", where.c_str());
            std::fflush(stdout);
        }
        command.prepare();
        messages.Clear();
        platform::ClearFaults();
        platform::ResetCallLog();
        if (occurrence >= 0) {
            platform::InjectFault(call, occurrence, error);
            ++injected;
        }
        const Observed observed = command.run();
        const std::vector<Call> log = platform::CallLog();
        platform::ClearFaults();

        if (occurrence > 0) {
            const long made = std::count(log.begin(), log.end(), call);
            EXPECT_GE(made, occurrence) << "the fault never fired: the command's calls changed between runs";
        }
        if (strict && occurrence >= 0) {
            const Expected expected = command.expect(point);
            EXPECT_EQ(Show(expected.messages), Show(observed.messages));
            EXPECT_TRUE(Matches(expected.window, observed.window))
                << "expected: " << expected.window << "\n  actual: " << observed.window;
        }
        const bool leaked = platform::OpenScHandleCount() != 0 || platform::OpenRegKeyCount() != 0 ||
                            platform::OpenLsaHandleCount() != 0 || platform::OpenTokenCount() != 0 ||
                            observed.window.find("fields-left") != std::string::npos || CWaitCursor::ActiveCount() != 0;
        if (leaked) {
            ++leaks;
            ADD_FAILURE() << "left open: " << platform::OpenScHandleCount() << " SCM handles, "
                          << platform::OpenRegKeyCount() << " registry keys, " << platform::OpenLsaHandleCount()
                          << " LSA handles, " << platform::OpenTokenCount() << " tokens, " << CWaitCursor::ActiveCount()
                          << " wait cursors; " << observed.window;
        }
        command.cleanUp(occurrence >= 0);
    }

    void Sweep(Command& command)
    {
        platform::ResetCallLog();
        // The run without faults, whose calls are the sweep's points.
        command.prepare();
        messages.Clear();
        platform::ResetCallLog();
        const ULONGLONG started = ::GetTickCount64();
        const Observed baseline = command.run();
        const std::vector<Call> log = platform::CallLog();
        std::printf("  %s: %zu calls in %llu ms without faults\n", command.name.c_str(), log.size(),
                    static_cast<unsigned long long>(::GetTickCount64() - started));
        {
            SCOPED_TRACE(command.name + ": without faults");
            const Expected expected = command.expect(Point{Call::CloseServiceHandle, -1, 0, 0, &log});
            EXPECT_EQ(Show(expected.messages), Show(baseline.messages));
            EXPECT_TRUE(Matches(expected.window, baseline.window))
                << "expected: " << expected.window << "\n  actual: " << baseline.window;
            EXPECT_EQ(0, platform::OpenScHandleCount());
            EXPECT_EQ(0, platform::OpenRegKeyCount());
        }
        command.cleanUp(false);

        std::map<Call, int> total;
        for (Call call : log)
            ++total[call];
        std::map<Call, int> seen;
        for (size_t index = 0; index < log.size(); ++index) {
            const Call call = log[index];
            const int occurrence = ++seen[call];
            if (!CanFail(call))
                continue;
            // A call repeated once per installed service: its first and last turn.
            if (total[call] > 2 && occurrence > 1 && occurrence < total[call])
                continue;
            ++tried;
            std::vector<DWORD> errors = ToldApart(call, total[call] > 2);
            errors.push_back(kUntold);
            for (DWORD error : errors)
                RunOnce(command, Point{call, occurrence, error, index, &log}, true);
        }
        // Every call of one kind failing: no hang, no leak, no crash.
        for (const auto& kind : total) {
            if (!CanFail(kind.first))
                continue;
            const std::vector<DWORD> told = ToldApart(kind.first, kind.second > 2);
            RunOnce(command, Point{kind.first, 0, told.empty() ? kUntold : told.front(), 0, &log}, false);
        }
    }

    static int tried;
    static int injected;
    static int leaks;
};

int FaultSweepTest::tried = 0;
int FaultSweepTest::injected = 0;
int FaultSweepTest::leaks = 0;

// ---- The installed-service list (start-up, the dependencies window, the refresh after an install) ----

// What FillServiceList shows and leaves in its box when the occurrence-th call
// of `call` within it fails.
struct ListFault {
    Messages messages;
    std::string list; // "all", "empty" (or "kept": the box as it was)
};

ListFault ServiceListFault(Call call, int occurrenceInList)
{
    switch (call) {
    case Call::RegCreateKeyEx: return {{{"Error while opening.", 0}}, "kept"};
    case Call::RegQueryInfoKey: return {{}, "empty"};
    case Call::OpenSCManager:
        // The first opens the SCM for the list; the second only learns the drivers.
        if (occurrenceInList == 1)
            return {{{kScmOpenFailed, kStop}}, "kept"};
        return {{}, "all"};
    default: return {{}, "all"};
    }
}

// Observes the list box against the baseline; "kept" when untouched since `before`.
std::string ListState(HWND box, const std::vector<std::string>& before, const std::vector<std::string>& baseline)
{
    const std::vector<std::string> items = harness::ComboItems(box);
    if (!before.empty() && items == before && before != baseline)
        return "kept";
    const std::string compared = CompareList(items, baseline);
    if (compared == "empty" && before.empty())
        return "kept-or-empty";
    return compared;
}

TEST_F(FaultSweepTest, EveryCallOfEveryCommandFailsInTurn)
{
    // The link opener's targets: a scheme no program is registered for.
    const std::string linkLog = support::FreshLogPath("sweep-link");
    const std::string linkScheme = "korvaldtest:sweep-";
    const int shellCode = static_cast<int>(reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "open", (linkScheme + "0").c_str(), nullptr, nullptr, SW_SHOW)));
    ASSERT_LE(shellCode, 32) << "the shell opens the test scheme";

    const GroupKeyFixture groups;
    const std::string dependency = support::UniqueName("KvSweepDep");
    ASSERT_TRUE(support::CreateService(dependency, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    TestService fixture(support::BinDir(), support::UniqueName("KvSweepCtl"));
    ASSERT_TRUE(fixture.installed());

    // The list a run without faults gives, for comparison.
    std::vector<std::string> baselineList;
    {
        harness::ComboHost host;
        FillServiceList(host.combo());
        baselineList = harness::ComboItems(host.combo());
        ASSERT_FALSE(baselineList.empty());
    }
    // The dependencies window's box sorts its entries.
    std::vector<std::string> sortedList = baselineList;
    std::sort(sortedList.begin(), sortedList.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    auto listKept = [](const std::string& s) { return s == "kept" || s == "kept-or-empty" ? "kept" : s; };
    auto listExpected = [](const std::string& s) { return s == "empty" ? std::string("kept") : s; };

    std::vector<Command> commands;

    // Start-up: the whole initialisation of the main window.
    {
        Command c;
        c.name = "start-up";
        c.prepare = [] {};
        c.cleanUp = [](bool) {};
        c.run = [&] {
            Observed o;
            CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
                auto* main = dynamic_cast<CInstallerDlg*>(&dialog);
                if (!main || !starting)
                    return;
                const HWND box = ::GetDlgItem(main->m_hWnd, IDC_SERVICE_NAME);
                // At start-up the box was empty, so an untouched box and an emptied one look alike.
                o.window = "list:" + listKept(ListState(box, {}, baselineList));
                o.window += main->m_nStartType == 3 && main->m_nErrorControl == 0 ? " form:defaults" : " form:wrong";
                if (main->m_hSCManager || main->m_hService)
                    o.window += " fields-left";
                main->EndDialog(IDOK);
            });
            g_nInstanceCount = 0;
            {
                CInstallerDlg dialog;
                dialog.DoModal();
            }
            CDialog::SetModalHook(nullptr);
            for (const auto& m : messages.Shown())
                o.messages.push_back({m.text, m.style});
            return o;
        };
        c.expect = [&](const Point& p) {
            const Call call = p.call;
            const int occurrence = p.occurrence;
            Expected e{{{kAdminNotice, 0}}, "list:all form:defaults"};
            if (occurrence < 0)
                return e;
            const ListFault f = ServiceListFault(call, occurrence);
            e.messages.insert(e.messages.end(), f.messages.begin(), f.messages.end());
            e.window = "list:" + listExpected(f.list) + " form:defaults";
            return e;
        };
        commands.push_back(c);
    }

    // Install, with and without the dependencies window.
    for (bool dependent : {false, true}) {
        Command c;
        c.name = dependent ? "install with dependencies" : "install";
        auto name = std::make_shared<std::string>();
        c.prepare = [name] { *name = support::UniqueName("KvSweepInst"); };
        c.cleanUp = [name](bool) { support::DeleteService(*name); };
        c.run = [&, name, dependent] {
            Observed o;
            std::vector<std::string> before;
            CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
                if (!starting)
                    return;
                if (auto* deps = dynamic_cast<CDependenciesDlg*>(&dialog)) {
                    // The window works with whatever its lists got: a typed name goes in.
                    const HWND services = ::GetDlgItem(deps->m_hWnd, IDC_SERVICES);
                    o.window += "deps-services:" + listKept(ListState(services, {}, sortedList));
                    const auto groupItems = harness::ListItems(::GetDlgItem(deps->m_hWnd, IDC_GROUP_LIST));
                    o.window += std::find(groupItems.begin(), groupItems.end(), groups.group()) != groupItems.end()
                                    ? " groups:ours"
                                    : " groups:none";
                    ::SetDlgItemTextA(deps->m_hWnd, IDC_SERVICES, dependency.c_str());
                    Click(deps->m_hWnd, IDC_ADD_SERVICE);
                    Click(deps->m_hWnd, IDOK);
                    o.window += deps->IsModalRunning() ? " deps:open " : " deps:ok ";
                    if (deps->IsModalRunning())
                        deps->EndDialog(IDCANCEL);
                    return;
                }
                auto* main = dynamic_cast<CInstallerDlg*>(&dialog);
                if (!main)
                    return;
                harness::Form form;
                form.name = *name;
                form.displayName = *name;
                form.path = kSvchost;
                form.dependent = dependent;
                harness::FillForm(*main, form);
                // A name list as start-up left it, for the refresh to replace.
                const HWND box = ::GetDlgItem(main->m_hWnd, IDC_SERVICE_NAME);
                ::SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("KvSweepStale"));
                before = harness::ComboItems(box);
                messages.Clear();
                platform::ResetCallLog();
                main->OnInstall();
                if (main->m_hSCManager || main->m_hService)
                    o.window += " fields-left";
                const bool created = ServiceExists(*name);
                o.window += created ? "created" : "not-created";
                if (created) {
                    const auto deps = support::ReadMultiString(*name, "DependOnService");
                    o.window += dependent ? (deps == std::vector<std::string>{dependency} ? " depends:chosen"
                                                                                          : " depends:wrong")
                                          : (deps.empty() ? "" : " depends:wrong");
                    // The refreshed name list, the new name left aside, against the full one.
                    std::vector<std::string> items = harness::ComboItems(box);
                    if (items == before) {
                        o.window += " list:kept";
                    } else {
                        items.erase(std::remove(items.begin(), items.end(), *name), items.end());
                        o.window +=
                            " list:" + (items.empty() ? std::string("empty") : CompareList(items, baselineList));
                    }
                } else {
                    o.window += harness::ComboItems(box) == before ? " list:kept" : " list:changed";
                }
                main->EndDialog(IDOK);
            });
            {
                FormOnlyInstallerDlg dialog;
                dialog.DoModal();
            }
            CDialog::SetModalHook(nullptr);
            for (const auto& m : messages.Shown())
                o.messages.push_back({m.text, m.style});
            return o;
        };
        c.expect = [dependent, listExpected](const Point& p) {
            const std::string depsOk = dependent ? "deps-services:all groups:ours deps:ok " : "";
            const std::string made = dependent ? "created depends:chosen" : "created";
            Expected e{{{kInstalled, MB_ICONINFORMATION}}, depsOk + made + " list:all"};
            if (p.occurrence < 0)
                return e;
            const size_t created = p.First(Call::CreateService);
            if (p.index == 0) // the command's own SCM open
                return Expected{{{kScmOpenFailed, kStop}}, "not-created list:kept"};
            if (p.call == Call::CreateService)
                return Expected{{{commands::CreationErrorText(p.error), kStop}}, depsOk + "not-created list:kept"};
            if (p.index < created) {
                // Inside the dependencies window: its name list, then its groups.
                if (p.call == Call::RegOpenKeyEx)
                    return Expected{{{GetSystemErrorText(p.error).str(), 0}, {kInstalled, MB_ICONINFORMATION}},
                                    "deps-services:all groups:none deps:ok " + made + " list:all"};
                if (p.call == Call::RegEnumValue)
                    return Expected{{{kInstalled, MB_ICONINFORMATION}},
                                    "deps-services:all groups:? deps:ok " + made + " list:all"};
                const ListFault f = ServiceListFault(p.call, p.CountSince(p.call, 1));
                Expected d{f.messages,
                           "deps-services:" + listExpected(f.list) + " groups:ours deps:ok " + made + " list:all"};
                d.messages.push_back({kInstalled, MB_ICONINFORMATION});
                return d;
            }
            // The refresh of the name box after the creation.
            const ListFault f = ServiceListFault(p.call, p.CountSince(p.call, created));
            e.messages.insert(e.messages.end(), f.messages.begin(), f.messages.end());
            e.window = depsOk + made + " list:" + f.list;
            return e;
        };
        commands.push_back(c);
    }

    // Uninstall of an existing service.
    {
        Command c;
        c.name = "uninstall";
        auto name = std::make_shared<std::string>();
        c.prepare = [name] {
            *name = support::UniqueName("KvSweepDel");
            support::CreateService(*name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost);
        };
        c.cleanUp = [name](bool) { support::DeleteService(*name); };
        c.run = [&, name] {
            Observed o;
            CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
                auto* main = dynamic_cast<CInstallerDlg*>(&dialog);
                if (!main || !starting)
                    return;
                ::SetDlgItemTextA(main->m_hWnd, IDC_SERVICE_NAME, name->c_str());
                messages.Clear();
                platform::ResetCallLog();
                main->OnUninstall();
                if (main->m_hSCManager || main->m_hService)
                    o.window += "fields-left ";
                o.window += main->IsModalRunning() ? "window:open" : "window:ended";
                main->EndDialog(IDOK);
            });
            {
                FormOnlyInstallerDlg dialog;
                dialog.DoModal();
            }
            CDialog::SetModalHook(nullptr);
            // Marked for deletion: Wine removes it once the last handle is closed.
            o.window += ServiceExists(*name) ? " service:kept" : " service:gone";
            for (const auto& m : messages.Shown())
                o.messages.push_back({m.text, m.style});
            return o;
        };
        c.expect = [](const Point& p) {
            const Call call = p.call;
            const int occurrence = p.occurrence;
            const DWORD error = p.error;
            Expected e{{{kConfirmUninstall, kQuestion}}, "window:open service:kept"};
            if (occurrence < 0) {
                e.messages.push_back({kMarkedForDeletion, 0});
                e.window = "window:open service:gone";
                return e;
            }
            switch (call) {
            case Call::OpenSCManager: e.messages.push_back({kScmOpenFailed, kStop}); break;
            case Call::OpenService: e.messages.push_back({commands::OpeningErrorText(error), kStop}); break;
            case Call::DeleteService: e.messages.push_back({commands::DeletionErrorText(error), kStop}); break;
            // Looking for the service's event log source comes after the
            // deletion, and nothing there undoes it.
            case Call::RegOpenKeyEx:
                e.messages.push_back({kMarkedForDeletion, 0});
                e.window = "window:open service:gone";
                break;
            default: break;
            }
            return e;
        };
        commands.push_back(c);
    }

    // Control, with each of its buttons, on the fixture service in the state the button needs.
    struct Button {
        const char* name;
        int id;
        DWORD needs;
        const char* question; // asked first, or null
    };
    const Button buttons[] = {{"start", IDC_START, SERVICE_STOPPED, nullptr},
                              {"stop", IDC_STOP, SERVICE_RUNNING, "Do you really want to stop the service?"},
                              {"pause", IDC_PAUSE, SERVICE_RUNNING, "Do you really want to pause the service?"},
                              {"continue", IDC_CONTINUE, SERVICE_PAUSED, nullptr}};
    for (const Button& button : buttons) {
        Command c;
        c.name = std::string("control: ") + button.name;
        c.prepare = [&fixture, button] {
            // Let a change still under way finish first.
            const ULONGLONG deadline = ::GetTickCount64() + 20000;
            DWORD state = fixture.State();
            while ((state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING || state == SERVICE_PAUSE_PENDING ||
                    state == SERVICE_CONTINUE_PENDING) &&
                   ::GetTickCount64() < deadline) {
                ::Sleep(20);
                state = fixture.State();
            }
            if (state == button.needs)
                return;
            if (button.needs == SERVICE_STOPPED) {
                if (state == SERVICE_PAUSED) {
                    fixture.Control(SERVICE_CONTROL_CONTINUE);
                    fixture.WaitForState(SERVICE_RUNNING);
                }
                fixture.Control(SERVICE_CONTROL_STOP);
            } else {
                if (state == SERVICE_STOPPED) {
                    ASSERT_TRUE(fixture.StartRunning());
                }
                if (button.needs == SERVICE_PAUSED)
                    fixture.Control(SERVICE_CONTROL_PAUSE);
                else if (fixture.State() == SERVICE_PAUSED)
                    fixture.Control(SERVICE_CONTROL_CONTINUE);
            }
            ASSERT_TRUE(fixture.WaitForState(button.needs));
        };
        c.cleanUp = [](bool) {};
        c.run = [&, button] {
            Observed o;
            FormOnlyInstallerDlg installer;
            installer.m_strServiceName = fixture.name().c_str();
            installer.m_strDisplayName = "Sweep";
            CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
                if (&dialog == &installer) {
                    if (starting) {
                        installer.OnControl();
                        if (installer.m_hSCManager || installer.m_hService)
                            o.window += " fields-left";
                        installer.EndDialog(IDOK);
                    }
                    return;
                }
                auto* control = dynamic_cast<CServiceControlDlg*>(&dialog);
                if (!control || !starting)
                    return;
                o.window += "opened";
                if (!control->IsModalRunning()) {
                    o.window += " ended-at-start";
                    return;
                }
                Click(control->m_hWnd, button.id);
                if (!control->IsModalRunning()) {
                    o.window += " ended-by-command";
                    return;
                }
                // One tick, as the timer would give it: the window refreshes and goes on.
                ::SetDlgItemTextA(control->m_hWnd, IDC_STATUS, "");
                ::SendMessageA(control->m_hWnd, WM_TIMER, CServiceControlDlg::kRefreshTimer, 0);
                if (!control->IsModalRunning()) {
                    o.window += " ended-at-tick";
                    return;
                }
                o.window += Text(control->m_hWnd, IDC_STATUS).rfind("Sweep .....(", 0) == 0 ? " ticks" : " no-status";
                Click(control->m_hWnd, IDOK);
            });
            installer.DoModal();
            CDialog::SetModalHook(nullptr);
            for (const auto& m : messages.Shown())
                o.messages.push_back({m.text, m.style});
            return o;
        };
        c.expect = [button](const Point& p) {
            const Call call = p.call;
            const int occurrence = p.occurrence;
            const DWORD error = p.error;
            Messages asked;
            if (button.question)
                asked.push_back({button.question, kQuestion});
            Expected e{asked, "opened ticks"};
            if (occurrence < 0)
                return e;
            switch (call) {
            case Call::OpenSCManager: return Expected{{{kScmOpenFailed, kStop}}, ""};
            case Call::OpenService: return Expected{{{commands::OpenServiceErrorText(error).str(), kStop}}, ""};
            case Call::QueryServiceStatusEx:
                // Two queries while the window opens, the third at the tick.
                if (occurrence <= 2)
                    return Expected{{{kQueryFailed, kStop}}, "opened ended-at-start"};
                e.messages.push_back({kQueryFailed, kStop});
                e.window = "opened ended-at-tick";
                return e;
            case Call::StartService:
                e.messages.push_back({commands::StartServiceErrorText(error).str(), kStop});
                return e;
            case Call::ControlService:
                e.messages.push_back({commands::ControlServiceErrorText(error).str(), kStop});
                return e;
            default: return e;
            }
        };
        commands.push_back(c);
    }

    // The dependencies window's opening, on its own.
    {
        Command c;
        c.name = "dependencies window";
        c.prepare = [] {};
        c.cleanUp = [](bool) {};
        c.run = [&] {
            Observed o;
            CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
                auto* deps = dynamic_cast<CDependenciesDlg*>(&dialog);
                if (!deps || !starting)
                    return;
                o.window = "services:" + listKept(ListState(::GetDlgItem(deps->m_hWnd, IDC_SERVICES), {}, sortedList));
                const HWND groupList = ::GetDlgItem(deps->m_hWnd, IDC_GROUP_LIST);
                const auto groupItems = harness::ListItems(groupList);
                o.window += std::find(groupItems.begin(), groupItems.end(), groups.group()) != groupItems.end()
                                ? " groups:ours"
                                : " groups:none";
                // Still works: a typed service goes into the list and OK hands it over.
                ::SetDlgItemTextA(deps->m_hWnd, IDC_SERVICES, dependency.c_str());
                Click(deps->m_hWnd, IDC_ADD_SERVICE);
                Click(deps->m_hWnd, IDOK);
                o.window += deps->IsModalRunning() ? " still-open" : " ok";
                if (deps->IsModalRunning())
                    deps->EndDialog(IDCANCEL);
            });
            {
                CDependenciesDlg dialog;
                dialog.DoModal();
                const char* list = dialog.GetDependencies();
                o.window += list && dependency == list ? " list:chosen" : " list:wrong";
            }
            CDialog::SetModalHook(nullptr);
            for (const auto& m : messages.Shown())
                o.messages.push_back({m.text, m.style});
            return o;
        };
        c.expect = [](const Point& p) {
            const Call call = p.call;
            const int occurrence = p.occurrence;
            const DWORD error = p.error;
            Expected e{{}, "services:all groups:ours ok list:chosen"};
            if (occurrence < 0)
                return e;
            switch (call) {
            case Call::RegOpenKeyEx:
                return Expected{{{GetSystemErrorText(error).str(), 0}}, "services:all groups:none ok list:chosen"};
            case Call::RegEnumValue:
                // Our group's value may be any of the key's values; only a failure
                // at the one that holds it loses the group.
                return Expected{{}, "services:all groups:? ok list:chosen"};
            default: {
                const ListFault f = ServiceListFault(call, occurrence);
                return Expected{f.messages, "services:" + std::string(f.list == "empty" ? "kept" : f.list) +
                                                " groups:ours ok list:chosen"};
            }
            }
        };
        commands.push_back(c);
    }

    // What the logger logs for a target: the command cut at its quoted
    // placeholder (the blank before it kept), one more blank, the target.
    auto loggedLine = [&linkLog](const std::string& target) {
        const std::string command = support::LoggerCommand(linkLog);
        return command.substr(0, command.size() - 4) + " " + target;
    };
    std::vector<std::string> linkTargets; // the target of every run, in order
    // The link opener, for a target the shell refuses, so that the .htm open
    // command (the logger, logging to linkLog) is set up and run.
    {
        Command c;
        c.name = "link opener";
        auto htm = std::make_shared<std::unique_ptr<support::HtmOpenCommand>>();
        c.prepare = [htm, &linkLog] {
            htm->reset(new support::HtmOpenCommand(support::LoggerCommand(linkLog).c_str()));
        };
        c.cleanUp = [htm](bool) { htm->reset(); };
        c.run = [&] {
            Observed o;
            // Each run its own target, so that a line in the log names the run that wrote it.
            const std::string target = linkScheme + std::to_string(linkTargets.size() + 1);
            linkTargets.push_back(target);
            const size_t before = support::ReadLines(linkLog).size();
            const int result = OpenLink(target.c_str(), SW_SHOW);
            o.window = result == shellCode ? "result:shell"
                       : result > 32       ? "result:opened"
                                           : "result:" + std::to_string(result);
            if (result > 32) {
                const std::vector<std::string> lines = support::WaitForLines(linkLog, before + 1);
                o.window +=
                    lines.size() == before + 1 && lines.back() == loggedLine(target) ? " log:ran" : " log:wrong";
            } else {
                o.window += support::ReadLines(linkLog).size() == before ? " log:kept" : " log:changed";
            }
            return o;
        };
        c.expect = [](const Point& p) {
            if (p.occurrence < 0)
                return Expected{{}, "result:opened log:ran"};
            // Any failed open or read leaves no fallback: the shell's code, nothing run.
            return Expected{{}, "result:shell log:kept"};
        };
        commands.push_back(c);
    }

    for (Command& command : commands) {
        const ULONGLONG started = ::GetTickCount64();
        const int injectedBefore = injected;
        Sweep(command);
        std::printf("  %s: %d failures injected, %llu ms\n", command.name.c_str(), injected - injectedBefore,
                    static_cast<unsigned long long>(::GetTickCount64() - started));
        std::fflush(stdout);
    }

    // A fallback started by a faulty run could log late: one more run, then
    // the log must hold exactly the lines of the runs that worked.
    {
        support::HtmOpenCommand htm(support::LoggerCommand(linkLog).c_str());
        const std::string last = linkScheme + "last";
        EXPECT_GT(OpenLink(last.c_str(), SW_SHOW), 32);
        const std::vector<std::string> lines = support::WaitForLines(linkLog, 2);
        // The run without faults was the command's first; only it and this one may run the logger.
        const std::string first = linkTargets.empty() ? std::string() : loggedLine(linkTargets.front());
        EXPECT_EQ((std::vector<std::string>{first, loggedLine(last)}), lines);
        ::DeleteFileA(linkLog.c_str());
    }

    support::DeleteService(dependency);
    std::printf("fault sweep: %d calls tried, %d failures injected, %d leaks found\n", tried, injected, leaks);
    EXPECT_EQ(0, leaks);
}

// The properties command on its own: its runs take long enough for a test of their own.
TEST_F(FaultSweepTest, EveryCallOfThePropertiesCommandFailsInTurn)
{
    {
        char user[256] = {};
        DWORD userSize = sizeof(user);
        ASSERT_TRUE(::GetUserNameA(user, &userSize));
        sweepUser = user;
    }
    std::vector<Command> commands;

    // Properties: a new display name and description (two writes), then a
    // named account (a write and the logon right), each ended with OK.
    for (bool account : {false, true}) {
        Command c;
        c.name = account ? "properties: account" : "properties";
        auto name = std::make_shared<std::string>();
        c.prepare = [name] {
            *name = support::UniqueName("KvSweepProp");
            support::CreateService(*name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost);
        };
        c.cleanUp = [name](bool) { support::DeleteService(*name); };
        c.run = [&, name, account] {
            Observed o;
            FormOnlyInstallerDlg installer;
            CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
                if (!starting)
                    return;
                if (&dialog == &installer) {
                    ::SetDlgItemTextA(installer.m_hWnd, IDC_SERVICE_NAME, name->c_str());
                    messages.Clear();
                    platform::ResetCallLog();
                    installer.OnProperties();
                    if (installer.m_hSCManager || installer.m_hService)
                        o.window += " fields-left";
                    installer.EndDialog(IDOK);
                    return;
                }
                auto* properties = dynamic_cast<CPropertiesDlg*>(&dialog);
                if (!properties)
                    return;
                o.window += "opened";
                if (!properties->IsModalRunning()) {
                    o.window += " ended-at-start";
                    return;
                }
                const HWND dlg = properties->m_hWnd;
                if (account) {
                    ::CheckRadioButton(dlg, IDC_PROP_LOCAL_SYSTEM, IDC_PROP_THIS_ACCOUNT, IDC_PROP_THIS_ACCOUNT);
                    Click(dlg, IDC_PROP_THIS_ACCOUNT);
                    ::SetDlgItemTextA(dlg, IDC_PROP_ACCOUNT, sweepUser.c_str());
                } else {
                    ::SetDlgItemTextA(dlg, IDC_PROP_DISPLAY_NAME, "KvSweep new name");
                    ::SetDlgItemTextA(dlg, IDC_PROP_DESCRIPTION, "KvSweep description");
                }
                Click(dlg, IDOK);
                o.window += properties->IsModalRunning() ? " open" : " closed";
                if (properties->IsModalRunning())
                    properties->EndDialog(IDCANCEL);
            });
            installer.DoModal();
            CDialog::SetModalHook(nullptr);
            std::string text;
            if (account) {
                support::ReadString(*name, "ObjectName", text);
                o.window += text == ".\\" + sweepUser ? " account:named" : " account:system";
            } else {
                support::ReadString(*name, "DisplayName", text);
                o.window += text == "KvSweep new name" ? " display:new" : " display:old";
                text.clear();
                support::ReadString(*name, "Description", text);
                o.window += text == "KvSweep description" ? " desc:new" : " desc:old";
            }
            for (const auto& m : messages.Shown())
                o.messages.push_back({m.text, m.style});
            return o;
        };
        c.expect = [account](const Point& p) {
            const std::string named = ".\\" + sweepUser;
            const Messages granted =
                account ? Messages{{commands::LogonRightGrantedText(named.c_str()).str(), MB_ICONINFORMATION}}
                        : Messages{};
            const std::string written = account ? " account:named" : " display:new desc:new";
            const std::string unwritten = account ? " account:system" : " display:old desc:old";
            if (p.occurrence < 0)
                return Expected{granted, "opened closed" + written};
            switch (p.call) {
            case Call::OpenSCManager: return Expected{{{kScmOpenFailed, kStop}}, unwritten};
            case Call::OpenService:
                // The open to read, before the window shows; then Apply's open to write,
                // refused as the write itself would be, with nothing written.
                if (p.occurrence == 1)
                    return Expected{{{commands::OpenServiceErrorText(p.error).str(), kStop}}, unwritten};
                return Expected{{{commands::ChangeErrorText(p.error, scm::ConfigPart::Base).str(), kStop}},
                                "opened open" + unwritten};
            case Call::QueryServiceConfig:
                // The read before the window shows, and the read after the writes.
                if (p.occurrence == 1)
                    return Expected{{{commands::ReadErrorText(p.error).str(), kStop}},
                                    "opened ended-at-start" + unwritten};
                {
                    Messages m = granted;
                    m.push_back({commands::ReadErrorText(p.error).str(), kStop});
                    return Expected{m, "opened closed" + written};
                }
            case Call::QueryServiceConfig2:
                // The description read at opening: the item stays off and is not written.
                if (!account && p.occurrence == 1)
                    return Expected{{}, "opened closed display:new desc:old"};
                return Expected{granted, "opened closed" + written};
            case Call::ChangeServiceConfig:
                return Expected{{{commands::ChangeErrorText(p.error, scm::ConfigPart::Base).str(), kStop}},
                                "opened open" + unwritten};
            case Call::ChangeServiceConfig2:
                return Expected{{{commands::ChangeErrorText(p.error, scm::ConfigPart::Description).str(), kStop}},
                                "opened open display:new desc:old"};
            case Call::LookupAccountName:
            case Call::LsaOpenPolicy:
            case Call::LsaAddAccountRights:
                // The account is the service's all the same; only the right is missing.
                return Expected{{{commands::LogonRightFailedText(named.c_str(), p.error).str(), MB_ICONEXCLAMATION}},
                                "opened closed" + written};
            default: return Expected{granted, "opened closed" + written};
            }
        };
        commands.push_back(c);
    }

    // A service run by Korvald's host: a new display name and a new output file
    // for its program, ended with OK. The host's settings are written after the
    // SCM's item, in the same Apply.
    {
        Command c;
        c.name = "properties: hosted";
        auto name = std::make_shared<std::string>();
        c.prepare = [name] {
            *name = support::UniqueName("KvSweepHosted");
            support::CreateService(*name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                   "\"" + support::BinDir() + "\\korvaldc.exe\" host");
            HKEY key = nullptr;
            const std::string path = support::ServiceKeyPath(*name) + "\\Parameters";
            if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr) == ERROR_SUCCESS) {
                const std::string program = support::BinDir() + "\\kv_console.exe";
                ::RegSetValueExA(key, "Application", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                                 static_cast<DWORD>(program.size() + 1));
                ::RegCloseKey(key);
            }
        };
        c.cleanUp = [name](bool) { support::DeleteService(*name); };
        c.run = [&, name] {
            Observed o;
            FormOnlyInstallerDlg installer;
            CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
                if (!starting)
                    return;
                if (&dialog == &installer) {
                    ::SetDlgItemTextA(installer.m_hWnd, IDC_SERVICE_NAME, name->c_str());
                    messages.Clear();
                    platform::ResetCallLog();
                    installer.OnProperties();
                    if (installer.m_hSCManager || installer.m_hService)
                        o.window += " fields-left";
                    installer.EndDialog(IDOK);
                    return;
                }
                auto* properties = dynamic_cast<CPropertiesDlg*>(&dialog);
                if (!properties)
                    return;
                o.window += "opened";
                if (!properties->IsModalRunning()) {
                    o.window += " ended-at-start";
                    return;
                }
                const HWND dlg = properties->m_hWnd;
                ::SetDlgItemTextA(dlg, IDC_PROP_DISPLAY_NAME, "KvSweep new name");
                ::SetDlgItemTextA(dlg, IDC_HOSTED_STDOUT, "C:\\kv-sweep.log");
                Click(dlg, IDOK);
                o.window += properties->IsModalRunning() ? " open" : " closed";
                if (properties->IsModalRunning())
                    properties->EndDialog(IDCANCEL);
            });
            installer.DoModal();
            CDialog::SetModalHook(nullptr);
            std::string text;
            support::ReadString(*name, "DisplayName", text);
            o.window += text == "KvSweep new name" ? " display:new" : " display:old";
            text.clear();
            support::ReadString(*name + "\\Parameters", "AppStdout", text);
            o.window += text == "C:\\kv-sweep.log" ? " stdout:new" : " stdout:old";
            for (const auto& m : messages.Shown())
                o.messages.push_back({m.text, m.style});
            return o;
        };
        c.expect = [](const Point& p) {
            const std::string written = " display:new stdout:new";
            const std::string unwritten = " display:old stdout:old";
            if (p.occurrence < 0)
                return Expected{{}, "opened closed" + written};
            switch (p.call) {
            case Call::OpenSCManager: return Expected{{{kScmOpenFailed, kStop}}, unwritten};
            case Call::OpenService:
                if (p.occurrence == 1)
                    return Expected{{{commands::OpenServiceErrorText(p.error).str(), kStop}}, unwritten};
                return Expected{{{commands::ChangeErrorText(p.error, scm::ConfigPart::Base).str(), kStop}},
                                "opened open" + unwritten};
            case Call::QueryServiceConfig:
                if (p.occurrence == 1)
                    return Expected{{{commands::ReadErrorText(p.error).str(), kStop}},
                                    "opened ended-at-start" + unwritten};
                // The read after the writes: both were done.
                return Expected{{{commands::ReadErrorText(p.error).str(), kStop}}, "opened closed" + written};
            case Call::ChangeServiceConfig:
                // The SCM's item failing ends the write before the host's settings.
                return Expected{{{commands::ChangeErrorText(p.error, scm::ConfigPart::Base).str(), kStop}},
                                "opened open" + unwritten};
            case Call::RegOpenKeyEx:
                // The Parameters key opened to write, just before the SCM's item is
                // written: refused, nothing is written; missing, it is made.
                if (p.index + 1 < p.log->size() && (*p.log)[p.index + 1] == Call::ChangeServiceConfig &&
                    p.error != ERROR_FILE_NOT_FOUND)
                    return Expected{{{commands::HostedChangeErrorText(p.error, "Parameters").str(), kStop}},
                                    "opened open" + unwritten};
                return Expected{{}, "opened closed" + written};
            case Call::RegCreateKeyEx:
                // The key is opened before anything is written: nothing is.
                return Expected{{{commands::HostedChangeErrorText(p.error, "Parameters").str(), kStop}},
                                "opened open" + unwritten};
            case Call::RegSetValueEx:
                return Expected{{{commands::HostedChangeErrorText(p.error, "AppStdout").str(), kStop}},
                                "opened open display:new stdout:old"};
            default: return Expected{{}, "opened closed" + written};
            }
        };
        commands.push_back(c);
    }

    for (Command& command : commands) {
        const ULONGLONG started = ::GetTickCount64();
        const int injectedBefore = injected;
        Sweep(command);
        std::printf("  %s: %d failures injected, %llu ms\n", command.name.c_str(), injected - injectedBefore,
                    static_cast<unsigned long long>(::GetTickCount64() - started));
        std::fflush(stdout);
    }
    std::printf("fault sweep: %d calls tried, %d failures injected, %d leaks found\n", tried, injected, leaks);
    EXPECT_EQ(0, leaks);
}

} // namespace
