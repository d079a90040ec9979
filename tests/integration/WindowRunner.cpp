#include "integration/WindowRunner.h"

#include <gtest/gtest.h>

#include "installer/InstanceGuard.h"
#include "integration/Controls.h"

namespace harness
{

WindowRunner::WindowRunner()
{
    m_previous = CDialog::SetModalHook([this](CDialog& dialog, bool starting) {
        if (starting)
            Drive(dialog);
    });
}

WindowRunner::~WindowRunner()
{
    CDialog::SetModalHook(std::move(m_previous));
}

void WindowRunner::Drive(CDialog& dialog)
{
    if (&dialog == m_main) {
        m_body(*m_main);
        m_main->EndDialog(IDOK);
        return;
    }
    auto* dependencies = dynamic_cast<CDependenciesDlg*>(&dialog);
    if (!dependencies) {
        ADD_FAILURE() << "a window the test did not expect was opened";
        dialog.EndDialog(IDCANCEL);
        return;
    }
    ++m_shown;
    if (m_next < m_scripts.size())
        m_scripts[m_next++](*dependencies);
    else
        ADD_FAILURE() << "the dependencies window opened without a script for it";
    if (dependencies->IsModalRunning()) {
        ADD_FAILURE() << "the script left the dependencies window open";
        dependencies->EndDialog(IDCANCEL);
    }
}

void WindowRunner::RunMainWindow(const std::function<void(CInstallerDlg&)>& body)
{
    // Every run in this process is a first start as far as the instance guard knows.
    g_nInstanceCount = 0;
    CInstallerDlg dialog;
    m_main = &dialog;
    m_body = body;
    dialog.DoModal();
    m_main = nullptr;
    m_body = nullptr;
}

void WindowRunner::RunDependenciesWindow(CDependenciesDlg& dialog)
{
    dialog.DoModal();
}

void FillForm(CInstallerDlg& dialog, const Form& form)
{
    dialog.m_strDisplayName = form.displayName.c_str();
    dialog.m_strPath = form.path.c_str();
    dialog.m_bInteractive = form.interactive;
    dialog.m_nStartType = form.startIndex;
    dialog.m_nErrorControl = form.errorIndex;
    dialog.m_bDependent = form.dependent;
    dialog.UpdateData(FALSE);
    // Straight into the edit field: the name box would select an entry that begins with the name.
    ::SetDlgItemTextA(dialog.m_hWnd, IDC_SERVICE_NAME, form.name.c_str());
    ::SendDlgItemMessageA(dialog.m_hWnd, IDC_SERVICE_TYPE, CB_SETCURSEL, static_cast<WPARAM>(form.typeIndex), 0);
}

void RunControlCommand(const std::string& name, const std::string& displayName,
                       const std::function<void(CDialog&)>& script)
{
    FormOnlyInstallerDlg installer;
    installer.m_strServiceName = name.c_str();
    installer.m_strDisplayName = displayName.c_str();
    CDialog::SetModalHook([&](CDialog& dialog, bool starting) {
        if (!starting)
            return;
        if (&dialog == &installer) {
            installer.OnControl();
            installer.EndDialog(IDOK);
            return;
        }
        script(dialog);
    });
    installer.DoModal();
    CDialog::SetModalHook(nullptr);
}

void Click(CDialog& dialog, int id)
{
    Click(dialog.m_hWnd, id);
}

std::vector<std::string> ListItems(HWND list)
{
    std::vector<std::string> items;
    const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(::SendMessageA(list, LB_GETTEXTLEN, i, 0));
        std::string text(static_cast<size_t>(length) + 1, '\0');
        ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        items.push_back(text);
    }
    return items;
}

bool SelectListEntry(HWND list, const std::string& text)
{
    const std::vector<std::string> items = ListItems(list);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text)
            return ::SendMessageA(list, LB_SETSEL, TRUE, static_cast<LPARAM>(i)) != LB_ERR;
    }
    return false;
}

} // namespace harness
