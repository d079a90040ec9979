#include "integration/PropertiesHarness.h"

#include <gtest/gtest.h>

#include "integration/Harness.h"

namespace harness
{

PropertiesRun RunPropertiesCommand(const std::string& name, const std::function<void(CPropertiesDlg&)>& script,
                                   const std::function<void(CDependenciesDlg&)>& dependencies)
{
    PropertiesRun run;
    FormOnlyInstallerDlg installer;
    installer.m_strServiceName = name.c_str();
    CDialog::ModalHook previous = CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
        if (!starting)
            return;
        if (&dialog == &installer) {
            ::SetDlgItemTextA(installer.m_hWnd, IDC_SERVICE_NAME, name.c_str());
            installer.OnProperties();
            run.handlesAfter[0] = installer.m_hSCManager;
            run.handlesAfter[1] = installer.m_hService;
            installer.EndDialog(IDCANCEL);
            return;
        }
        if (auto* deps = dynamic_cast<CDependenciesDlg*>(&dialog)) {
            if (dependencies)
                dependencies(*deps);
            else
                ADD_FAILURE() << "a dependencies window opened without a script";
            if (deps->IsModalRunning())
                deps->EndDialog(IDCANCEL);
            return;
        }
        auto* properties = dynamic_cast<CPropertiesDlg*>(&dialog);
        if (!properties) {
            ADD_FAILURE() << "a window the test did not expect was opened";
            dialog.EndDialog(IDCANCEL);
            return;
        }
        run.opened = true;
        run.caption = properties->GetWindowText().str();
        run.shown = properties->IsModalRunning();
        if (run.shown)
            script(*properties);
        run.endedByItself = !properties->IsModalRunning();
        if (properties->IsModalRunning())
            properties->EndDialog(IDCANCEL);
    });
    installer.DoModal();
    CDialog::SetModalHook(std::move(previous));
    return run;
}

void SetText(HWND dialog, int id, const std::string& text)
{
    ::SetDlgItemTextA(dialog, id, text.c_str());
}

std::string GetText(HWND dialog, int id)
{
    HWND control = ::GetDlgItem(dialog, id);
    const int length = ::GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowTextA(control, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

void SelectIndex(HWND dialog, int id, int index)
{
    ::SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int SelectedIndex(HWND dialog, int id)
{
    return static_cast<int>(::SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

void SetChecked(HWND dialog, int id, bool checked)
{
    ::CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool IsEnabled(HWND dialog, int id)
{
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

bool IsShown(HWND dialog, int id)
{
    // By its own style: the dialog itself is not shown yet while a test drives it from the modal hook.
    return (::GetWindowLongPtrA(::GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

void ChooseRadio(CDialog& dialog, int id)
{
    ::CheckRadioButton(dialog.m_hWnd, IDC_PROP_LOCAL_SYSTEM, IDC_PROP_THIS_ACCOUNT, id);
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}

RawConfig ReadRawConfig(const std::string& name)
{
    RawConfig raw;
    raw.name = name;
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm)
        return raw;
    SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_QUERY_CONFIG);
    if (service) {
        std::vector<BYTE> buffer(8192);
        DWORD needed = 0;
        if (!::QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data()),
                                   static_cast<DWORD>(buffer.size()), &needed) &&
            ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            buffer.assign(needed, 0);
            ::QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data()), needed, &needed);
        }
        const auto* config = reinterpret_cast<const QUERY_SERVICE_CONFIGA*>(buffer.data());
        if (config->lpDisplayName) {
            raw.read = true;
            raw.serviceType = config->dwServiceType;
            raw.startType = config->dwStartType;
            raw.errorControl = config->dwErrorControl;
            raw.path = config->lpBinaryPathName ? config->lpBinaryPathName : "";
            raw.group = config->lpLoadOrderGroup ? config->lpLoadOrderGroup : "";
            raw.account = config->lpServiceStartName ? config->lpServiceStartName : "";
            raw.displayName = config->lpDisplayName;
            for (const char* p = config->lpDependencies; p && *p; p += strlen(p) + 1)
                raw.dependencies.push_back(p);
            if (raw.dependencies.empty()) {
                raw.dependencies = support::ReadMultiString(name, "DependOnService");
                for (const std::string& group : support::ReadMultiString(name, "DependOnGroup"))
                    raw.dependencies.push_back("+" + group);
            }
        }
        std::vector<BYTE> description(128 * 1024);
        if (::QueryServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, description.data(),
                                   static_cast<DWORD>(description.size()), &needed)) {
            raw.descriptionRead = true;
            const char* text = reinterpret_cast<const SERVICE_DESCRIPTIONA*>(description.data())->lpDescription;
            raw.description = text ? text : "";
        }
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
    return raw;
}

bool SetRawGroup(const std::string& name, const std::string& group)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm)
        return false;
    bool done = false;
    if (SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_CHANGE_CONFIG)) {
        done = ::ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                                      group.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr) != FALSE;
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
    return done;
}

} // namespace harness
