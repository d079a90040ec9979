#include <optional>

#include "dependencies/DependenciesDlg.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "services/audit/AuditRules.h"
#include "installer/InstallerDlg.h"
#include "services/commands/InstallMessages.h"
#include "services/commands/ServiceCommands.h"
#include "listbox/ServiceListBox.h"
#include "services/scm/ServiceParameters.h"
#include "services/scm/ServicePath.h"
#include "services/hosting/ServiceProgram.h"

namespace
{
const char kConfirmUninstall[] = "Do you really want to delete the specified service?";

// How a Win32 service is to be installed, asked only for a program that never
// talks to the SCM.
enum class InstallWay { AsItIs, Hosted, Nothing };

InstallWay AskInstallWay(const hosted::ProgramCommand& command)
{
    if (!commands::NeedsHostedQuestion(command))
        return InstallWay::AsItIs;
    const CString question = CString(command.program) + commands::kNotServiceProgramText;
    switch (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return InstallWay::Hosted;
    case IDNO: return InstallWay::AsItIs;
    default: return InstallWay::Nothing;
    }
}
} // namespace

void CInstallerDlg::GetServiceParameters(DWORD& desiredAccess, DWORD& serviceType, DWORD& startType,
                                         DWORD& errorControl)
{
    UpdateData(TRUE);
    const int typeIndex = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_SERVICE_TYPE, CB_GETCURSEL, 0, 0));
    scm::MapServiceType(typeIndex, m_bInteractive, serviceType);
    scm::MapStartType(m_nStartType, startType);
    scm::MapErrorControl(m_nErrorControl, errorControl);
    desiredAccess = scm::kServiceAccess;
}

void CInstallerDlg::OnInstall()
{
    CWaitCursor wait;
    UpdateData(TRUE);
    commands::InstallServiceRequest request;
    // The form's defaults, for an index the form cannot produce.
    DWORD desiredAccess = scm::kServiceAccess;
    request.serviceType = SERVICE_WIN32_OWN_PROCESS;
    request.startType = SERVICE_DEMAND_START;
    request.errorControl = SERVICE_ERROR_IGNORE;
    GetServiceParameters(desiredAccess, request.serviceType, request.startType, request.errorControl);
    request.name = m_strServiceName.str();
    request.displayName = m_strDisplayName.str();
    request.path = m_strPath.str();
    request.access = {GENERIC_WRITE, desiredAccess};

    const hosted::ProgramCommand command = hosted::SplitProgramCommand(m_strPath.str(), scm::IsExistingFile);
    const InstallWay way = scm::IsOwnOrSharedProcess(request.serviceType) ? AskInstallWay(command) : InstallWay::AsItIs;
    if (way == InstallWay::Nothing)
        return;
    if (way == InstallWay::Hosted)
        request.hosted = command;

    // Declared before the handles, so its list is freed after they are closed.
    std::optional<CDependenciesDlg> dependencies;
    request.dependencies = [this, &dependencies] {
        dependencies.emplace();
        if (m_bDependent)
            dependencies->DoModal(); // OK or Cancel: the service is created either way
        return dependencies->GetDependencies();
    };
    commands::CommandHandles handles(m_hSCManager, m_hService);
    const commands::InstallServiceResult result = commands::InstallService(request, handles);
    if (!result.Succeeded()) {
        AfxMessageBox(commands::InstallErrorText(result), MB_ICONSTOP);
        return;
    }
    // A path of the hosted program that users may write is said beside the outcome.
    std::string note = hosted::HostedInstallNote(result.hosted);
    for (const audit::Row& row : result.hosted.writable)
        note += (note.empty() ? "" : "\r") + audit::WritablePathWarning(row);
    OnInstalled(note);
}

void CInstallerDlg::OnInstalled(const std::string& note)
{
    AfxMessageBox(note.empty() ? CString(commands::kInstalledText)
                               : CString(commands::kInstalledText) + "\r" + note.c_str(),
                  MB_ICONINFORMATION);
    FillServiceList(GetDlgItem(IDC_SERVICE_NAME));
    const LRESULT found = ::SendDlgItemMessageA(m_hWnd, IDC_SERVICE_NAME, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(m_strServiceName.GetString()));
    ::SendDlgItemMessageA(m_hWnd, IDC_SERVICE_NAME, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

void CInstallerDlg::OnUninstall()
{
    if (AfxMessageBox(kConfirmUninstall, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;

    CWaitCursor wait;
    UpdateData(TRUE);
    commands::CommandHandles handles(m_hSCManager, m_hService);
    const commands::CommandResult result =
        commands::UninstallService(m_strServiceName.str(), handles, commands::kWindowCommandAccess);
    if (result.Succeeded())
        AfxMessageBox(CString(commands::kMarkedForDeletionText) + commands::kMarkedForDeletionRestartText, 0);
    else
        AfxMessageBox(commands::UninstallErrorText(result), MB_ICONSTOP);
}
