#include <optional>

#include "dependencies/DependenciesDlg.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "services/CommandHandles.h"
#include "services/HostedInstall.h"
#include "services/InstallMessages.h"
#include "installer/InstallerDlg.h"
#include "services/ServiceList.h"
#include "services/ServiceParameters.h"
#include "services/ServicePath.h"
#include "services/ServiceProgram.h"
#include "services/ServiceType.h"
#include "platform/Scm.h"

namespace
{
const char kConfirmUninstall[] = "Do you really want to delete the specified service?";

// How a Win32 service is to be installed, asked only for a program that never
// talks to the SCM.
enum class InstallWay { AsItIs, Hosted, Nothing };

InstallWay AskInstallWay(const ProgramCommand& command)
{
    const ProgramKind kind = ClassifyProgramFile(command.program.c_str());
    if (kind != ProgramKind::NotServiceProgram && kind != ProgramKind::BatchFile)
        return InstallWay::AsItIs;
    const CString question = CString(command.program) + kNotServiceProgramText;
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
    MapServiceType(typeIndex, m_bInteractive, serviceType);
    MapStartType(m_nStartType, startType);
    MapErrorControl(m_nErrorControl, errorControl);
    desiredAccess = kServiceAccess;
}

void CInstallerDlg::OnInstall()
{
    CWaitCursor wait;
    UpdateData(TRUE);
    // The form's defaults, for an index the form cannot produce.
    DWORD desiredAccess = kServiceAccess;
    DWORD serviceType = SERVICE_WIN32_OWN_PROCESS;
    DWORD startType = SERVICE_DEMAND_START;
    DWORD errorControl = SERVICE_ERROR_IGNORE;
    GetServiceParameters(desiredAccess, serviceType, startType, errorControl);

    const ProgramCommand command = SplitProgramCommand(m_strPath.str(), IsExistingFile);
    const InstallWay way = IsOwnOrSharedProcess(serviceType) ? AskInstallWay(command) : InstallWay::AsItIs;
    if (way == InstallWay::Nothing)
        return;

    // Declared before the handles, so its list is freed after they are closed.
    std::optional<CDependenciesDlg> dependencies;
    CommandHandles handles(m_hSCManager, m_hService);
    if (!handles.SetScManager(platform::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE))) {
        AfxMessageBox(kScmOpenErrorText, MB_ICONSTOP);
        return;
    }

    dependencies.emplace();
    if (m_bDependent)
        dependencies->DoModal(); // OK or Cancel: the service is created either way
    const char* dependencyList = dependencies->GetDependencies();

    if (way == InstallWay::Hosted) {
        if (!InstallHosted(command, serviceType, startType, errorControl, dependencyList))
            return;
        OnInstalled();
        return;
    }

    const CString path = ServicePathForScm(m_strPath, serviceType, IsExistingFile);
    SC_HANDLE created =
        platform::CreateServiceA(m_hSCManager, m_strServiceName, m_strDisplayName, desiredAccess, serviceType,
                                 startType, errorControl, path, "", nullptr, dependencyList, nullptr, nullptr);
    const DWORD createError = created ? ERROR_SUCCESS : ::GetLastError();
    handles.SetService(created);

    if (!created) {
        AfxMessageBox(CreationErrorText(createError), MB_ICONSTOP);
        return;
    }
    OnInstalled();
}

bool CInstallerDlg::InstallHosted(const ProgramCommand& command, DWORD serviceType, DWORD startType, DWORD errorControl,
                                  const char* dependencyList)
{
    HostedServiceForm form;
    form.name = m_strServiceName.str();
    form.displayName = m_strDisplayName.str();
    form.serviceType = serviceType;
    form.startType = startType;
    form.errorControl = errorControl;
    form.dependencies = dependencyList;
    form.program = command.program;
    form.arguments = command.arguments;
    const HostedInstallResult result = InstallHostedService(m_hSCManager, form, HostProgramPath());
    if (result.step == HostedInstallStep::CreateService)
        AfxMessageBox(CreationErrorText(result.error), MB_ICONSTOP);
    else if (result.step != HostedInstallStep::Done)
        AfxMessageBox(HostedInstallErrorText(result), MB_ICONSTOP);
    return result.step == HostedInstallStep::Done;
}

void CInstallerDlg::OnInstalled()
{
    AfxMessageBox(kInstalledText, MB_ICONINFORMATION);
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
    CommandHandles handles(m_hSCManager, m_hService);
    if (!handles.SetScManager(platform::OpenSCManagerA(nullptr, nullptr, GENERIC_WRITE))) {
        AfxMessageBox(kScmOpenErrorText, MB_ICONSTOP);
        return;
    }

    SC_HANDLE opened = platform::OpenServiceA(m_hSCManager, m_strServiceName, kServiceAccess);
    const DWORD openError = opened ? ERROR_SUCCESS : ::GetLastError();
    if (!handles.SetService(opened)) {
        AfxMessageBox(OpeningErrorText(openError), MB_ICONSTOP);
        return;
    }

    const BOOL deleted = platform::DeleteService(m_hService);
    const DWORD deleteError = deleted ? ERROR_SUCCESS : ::GetLastError();
    if (deleted)
        AfxMessageBox(CString(kMarkedForDeletionText) + kMarkedForDeletionRestartText, 0);
    else
        AfxMessageBox(DeletionErrorText(deleteError), MB_ICONSTOP);
}
