#include "properties/PropertiesDlg.h"

#include <vector>

#include "dependencies/DependenciesDlg.h"
#include "framework/DataExchange.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "platform/Scm.h"
#include "services/AccountRights.h"
#include "services/ConfigMessages.h"
#include "services/HostedSettings.h"
#include "services/ServicePath.h"
#include "services/ServiceState.h"

namespace
{
const int kAccountRadios[] = {IDC_PROP_LOCAL_SYSTEM, IDC_PROP_LOCAL_SERVICE, IDC_PROP_NETWORK_SERVICE,
                              IDC_PROP_THIS_ACCOUNT};
const AccountKind kAccountKinds[] = {AccountKind::LocalSystem, AccountKind::LocalService, AccountKind::NetworkService,
                                     AccountKind::Named};
const int kRecoveryControls[] = {IDC_PROP_FIRST_FAILURE, IDC_PROP_SECOND_FAILURE,  IDC_PROP_LATER_FAILURES,
                                 IDC_PROP_RESET_DAYS,    IDC_PROP_RESTART_MINUTES, IDC_PROP_PROGRAM,
                                 IDC_PROP_PARAMETERS};
const int kHostedFields[] = {IDC_HOSTED_APPLICATION, IDC_HOSTED_DIRECTORY, IDC_HOSTED_PARAMETERS,   IDC_HOSTED_STDOUT,
                             IDC_HOSTED_STDERR,      IDC_HOSTED_EXIT,      IDC_HOSTED_RESTART_DELAY};
const int kBottomButtons[] = {IDOK, IDCANCEL, IDC_APPLY};
const char kCouldNotRead[] = "Could not be read.";
const char kNoAccountName[] = "Enter the name of the account.";

int AccountIndex(AccountKind kind)
{
    for (int i = 0; i < 4; ++i) {
        if (kAccountKinds[i] == kind)
            return i;
    }
    return 0;
}

// A control's place in its dialog's client area.
RECT ChildRect(HWND dialog, HWND child)
{
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void MoveBy(HWND dialog, HWND child, int dy)
{
    const RECT rect = ChildRect(dialog, child);
    ::SetWindowPos(child, nullptr, rect.left, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// A multi-line edit box breaks lines only at CR LF; the SCM may hold bare LFs.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}
} // namespace

CPropertiesDlg::CPropertiesDlg(SC_HANDLE service, const CString& serviceName, CWnd* parent)
    : CDialog(IDD, parent), m_hService(service), m_strServiceName(serviceName)
{
}

CPropertiesDlg::~CPropertiesDlg() = default;

void CPropertiesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROP_DEPENDENCIES, m_listDependencies);
    DDX_Control(pDX, IDC_PROP_DEPENDENTS, m_listDependents);
    DDX_Text(pDX, IDC_PROP_DISPLAY_NAME, m_strDisplayName);
    DDX_Text(pDX, IDC_PROP_DESCRIPTION, m_strDescription);
    DDX_Text(pDX, IDC_PROP_PATH, m_strPath);
    DDX_CBIndex(pDX, IDC_PROP_SERVICE_TYPE, m_nServiceType);
    DDX_Check(pDX, IDC_PROP_INTERACTIVE, m_bInteractive);
    DDX_CBIndex(pDX, IDC_PROP_START_TYPE, m_nStartType);
    DDX_CBIndex(pDX, IDC_PROP_ERROR_CONTROL, m_nErrorControl);
    DDX_Radio(pDX, IDC_PROP_LOCAL_SYSTEM, m_nAccount);
    DDX_Text(pDX, IDC_PROP_ACCOUNT, m_strAccount);
    DDX_CBIndex(pDX, IDC_PROP_FIRST_FAILURE, m_nFirstFailure);
    DDX_CBIndex(pDX, IDC_PROP_SECOND_FAILURE, m_nSecondFailure);
    DDX_CBIndex(pDX, IDC_PROP_LATER_FAILURES, m_nLaterFailures);
    DDX_Text(pDX, IDC_PROP_RESET_DAYS, m_strResetDays);
    DDX_Text(pDX, IDC_PROP_RESTART_MINUTES, m_strRestartMinutes);
    DDX_Text(pDX, IDC_PROP_PROGRAM, m_strProgram);
    DDX_Text(pDX, IDC_PROP_PARAMETERS, m_strParameters);
    DDX_Check(pDX, IDC_PROP_NON_CRASH, m_bNonCrash);
    DDX_Text(pDX, IDC_HOSTED_APPLICATION, m_strHostedApplication);
    DDX_Text(pDX, IDC_HOSTED_DIRECTORY, m_strHostedDirectory);
    DDX_Text(pDX, IDC_HOSTED_PARAMETERS, m_strHostedParameters);
    DDX_Text(pDX, IDC_HOSTED_STDOUT, m_strHostedStdout);
    DDX_Text(pDX, IDC_HOSTED_STDERR, m_strHostedStderr);
    DDX_CBIndex(pDX, IDC_HOSTED_EXIT, m_nHostedExit);
    DDX_Text(pDX, IDC_HOSTED_RESTART_DELAY, m_strHostedDelay);
}

bool CPropertiesDlg::OnCommand(UINT id, UINT code)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_APPLY: OnApply(); return true;
    case IDC_PROP_BROWSE: OnBrowse(); return true;
    case IDC_PROP_CHANGE_DEPENDENCIES: OnChangeDependencies(); return true;
    case IDC_PROP_LOCAL_SYSTEM:
    case IDC_PROP_LOCAL_SERVICE:
    case IDC_PROP_NETWORK_SERVICE:
    case IDC_PROP_THIS_ACCOUNT: OnAccountChanged(); return true;
    default: return false;
    }
}

BOOL CPropertiesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText("Properties of " + m_strServiceName);
    // No length limit of the edit box's own: the SCM's texts come whole.
    for (int id : {IDC_PROP_DISPLAY_NAME, IDC_PROP_DESCRIPTION, IDC_PROP_PATH, IDC_PROP_ACCOUNT, IDC_PROP_PROGRAM,
                   IDC_PROP_PARAMETERS, IDC_HOSTED_APPLICATION, IDC_HOSTED_DIRECTORY, IDC_HOSTED_PARAMETERS,
                   IDC_HOSTED_STDOUT, IDC_HOSTED_STDERR})
        ::SendDlgItemMessageA(m_hWnd, id, EM_SETLIMITTEXT, 0, 0);
    m_hostedGroupHeight = ChildRect(m_hWnd, GetDlgItem(IDOK)).top - ChildRect(m_hWnd, GetDlgItem(IDC_HOSTED_GROUP)).top;
    if (!Reload(nullptr, nullptr))
        EndDialog(IDCANCEL); // never shown
    return TRUE;
}

bool CPropertiesDlg::Reload(const WriteResult* result, const PropertiesForm* entered, bool hostedWritten)
{
    ServiceConfig config;
    const DWORD error = ReadConfig(&config);
    if (error != ERROR_SUCCESS) {
        AfxMessageBox(ReadErrorText(error), MB_ICONSTOP);
        return false;
    }
    const PropertiesForm before = m_loaded;
    const bool wasHostedEditable = HostedEditable();
    m_config = config;
    PropertiesForm form = FormFromConfig(m_config);
    // The group follows the ImagePath as the SCM holds it now.
    m_hosted = hosted::IsHostedImagePath(m_config.binaryPath);
    m_hostedState = ItemState::Read;
    if (m_hosted) {
        hosted::StoredSettings stored;
        const LONG read = hosted::ReadStoredSettings(m_strServiceName.str(), &stored);
        // Without its key every setting has its default; the first write makes the key.
        if (read == ERROR_SUCCESS || read == ERROR_FILE_NOT_FOUND)
            form.hosted = HostedFormFromSettings(stored);
        else
            m_hostedState = ItemState::Failed;
    }
    ShowForm(form);
    // What the boxes show, so that a text the boxes change (line ends) counts as unchanged.
    m_loaded = ReadForm();

    if (result && entered) {
        // The user's entries of the items that were not written stay in the form.
        PropertiesForm shown = m_loaded;
        if (!result->Wrote(ConfigPart::Base) && BaseFieldsChanged(before, *entered)) {
            shown.displayName = entered->displayName;
            shown.path = entered->path;
            shown.typeIndex = entered->typeIndex;
            shown.interactive = entered->interactive;
            shown.errorIndex = entered->errorIndex;
            shown.account = entered->account;
            shown.accountName = entered->accountName;
            shown.dependencies = entered->dependencies;
        }
        // The start type list holds the base start type and the delayed start.
        if ((!result->Wrote(ConfigPart::Base) || !result->Wrote(ConfigPart::DelayedStart)) &&
            entered->startIndex != before.startIndex)
            shown.startIndex = entered->startIndex;
        if (!result->Wrote(ConfigPart::Description) && entered->description != before.description)
            shown.description = entered->description;
        if (!result->Wrote(ConfigPart::FailureActions) && RecoveryChanged(before, *entered)) {
            for (int i = 0; i < 3; ++i)
                shown.actions[i] = entered->actions[i];
            shown.resetDays = entered->resetDays;
            shown.restartMinutes = entered->restartMinutes;
            shown.program = entered->program;
            shown.parameters = entered->parameters;
        }
        if (!result->Wrote(ConfigPart::FailureActionsFlag) &&
            entered->actionsOnNonCrashFailures != before.actionsOnNonCrashFailures)
            shown.actionsOnNonCrashFailures = entered->actionsOnNonCrashFailures;
        if (!hostedWritten && wasHostedEditable && HostedEditable())
            shown.hosted = KeepHostedEntries(m_loaded.hosted, before.hosted, entered->hosted);
        for (ConfigPart part : result->unsupported) {
            if (part == ConfigPart::DelayedStart)
                m_config.delayedAutoStart.state = ItemState::NotSupported;
            else if (part == ConfigPart::FailureActions)
                m_config.failureActions.state = ItemState::NotSupported;
            else if (part == ConfigPart::FailureActionsFlag)
                m_config.failureActionsOnNonCrashFailures.state = ItemState::NotSupported;
        }
        ShowForm(shown);
    }
    ShowSupport();
    ShowDependents();
    ShowState();
    return true;
}

DWORD CPropertiesDlg::ReadConfig(ServiceConfig* config)
{
    return ReadServiceConfig(m_hService, m_strServiceName.str(), config);
}

PropertiesForm CPropertiesDlg::ReadForm()
{
    UpdateData(TRUE);
    PropertiesForm form;
    form.displayName = m_strDisplayName.str();
    form.description = m_strDescription.str();
    form.path = m_strPath.str();
    form.typeIndex = m_nServiceType;
    form.interactive = m_bInteractive != FALSE;
    form.startIndex = m_nStartType;
    form.errorIndex = m_nErrorControl;
    form.account = kAccountKinds[m_nAccount >= 0 && m_nAccount < 4 ? m_nAccount : 0];
    form.accountName = form.account == AccountKind::Named ? m_strAccount.str() : std::string();
    for (int i = 0; i < m_listDependencies.GetCount(); ++i)
        form.dependencies.push_back(m_listDependencies.GetText(i).str());
    form.actions[0] = m_nFirstFailure;
    form.actions[1] = m_nSecondFailure;
    form.actions[2] = m_nLaterFailures;
    form.resetDays = m_strResetDays.str();
    form.restartMinutes = m_strRestartMinutes.str();
    form.program = m_strProgram.str();
    form.parameters = m_strParameters.str();
    form.actionsOnNonCrashFailures = m_bNonCrash != FALSE;
    form.hosted.application = m_strHostedApplication.str();
    form.hosted.directory = m_strHostedDirectory.str();
    form.hosted.parameters = m_strHostedParameters.str();
    form.hosted.stdoutPath = m_strHostedStdout.str();
    form.hosted.stderrPath = m_strHostedStderr.str();
    form.hosted.exitIndex = m_nHostedExit;
    form.hosted.restartDelay = m_strHostedDelay.str();
    return form;
}

void CPropertiesDlg::ShowForm(const PropertiesForm& form)
{
    m_strDisplayName = form.displayName.c_str();
    m_strDescription = WithCrLf(form.description).c_str();
    m_strPath = form.path.c_str();
    m_nServiceType = form.typeIndex;
    m_bInteractive = form.interactive ? TRUE : FALSE;
    m_nStartType = form.startIndex;
    m_nErrorControl = form.errorIndex;
    m_nAccount = AccountIndex(form.account);
    m_strAccount = form.accountName.c_str();
    m_nFirstFailure = form.actions[0];
    m_nSecondFailure = form.actions[1];
    m_nLaterFailures = form.actions[2];
    m_strResetDays = form.resetDays.c_str();
    m_strRestartMinutes = form.restartMinutes.c_str();
    m_strProgram = form.program.c_str();
    m_strParameters = form.parameters.c_str();
    m_bNonCrash = form.actionsOnNonCrashFailures ? TRUE : FALSE;
    m_strHostedApplication = form.hosted.application.c_str();
    m_strHostedDirectory = form.hosted.directory.c_str();
    m_strHostedParameters = form.hosted.parameters.c_str();
    m_strHostedStdout = form.hosted.stdoutPath.c_str();
    m_strHostedStderr = form.hosted.stderrPath.c_str();
    m_nHostedExit = form.hosted.exitIndex;
    m_strHostedDelay = form.hosted.restartDelay.c_str();
    UpdateData(FALSE);
    m_listDependencies.SendMessage(LB_RESETCONTENT);
    for (const std::string& entry : form.dependencies)
        m_listDependencies.AddString(entry.c_str());
    UpdateAccountControls();
}

void CPropertiesDlg::ShowNote(int noteId, ItemState state)
{
    HWND note = GetDlgItem(noteId);
    ::SetWindowTextA(note, state == ItemState::NotSupported ? kNotSupportedNote : kCouldNotRead);
    ::ShowWindow(note, state == ItemState::Read ? SW_HIDE : SW_SHOW);
}

void CPropertiesDlg::ShowSupport()
{
    const bool description = m_config.description.Available();
    ::EnableWindow(GetDlgItem(IDC_PROP_DESCRIPTION), description);
    ShowNote(IDC_PROP_DESCRIPTION_NOTE, m_config.description.state);
    // The start type stays: only its delayed entry depends on the item.
    ShowNote(IDC_PROP_START_NOTE, m_config.delayedAutoStart.state);
    const bool recovery = m_config.failureActions.Available();
    for (int id : kRecoveryControls)
        ::EnableWindow(GetDlgItem(id), recovery);
    ShowNote(IDC_PROP_RECOVERY_NOTE, m_config.failureActions.state);
    ::EnableWindow(GetDlgItem(IDC_PROP_NON_CRASH), m_config.failureActionsOnNonCrashFailures.Available());
    ShowNote(IDC_PROP_NON_CRASH_NOTE, m_config.failureActionsOnNonCrashFailures.state);
    ShowHostedGroup(m_hosted);
    for (int id : kHostedFields)
        ::EnableWindow(GetDlgItem(id), HostedEditable());
    ShowNote(IDC_HOSTED_NOTE, m_hostedState);
}

void CPropertiesDlg::ShowHostedGroup(bool show)
{
    if (show == m_hostedGroupShown)
        return;
    m_hostedGroupShown = show;
    const RECT group = ChildRect(m_hWnd, GetDlgItem(IDC_HOSTED_GROUP));
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const RECT rect = ChildRect(m_hWnd, child);
        if (rect.top >= group.top && rect.bottom <= group.bottom)
            ::ShowWindow(child, show ? SW_SHOWNA : SW_HIDE);
    }
    const int dy = show ? m_hostedGroupHeight : -m_hostedGroupHeight;
    for (int id : kBottomButtons)
        MoveBy(m_hWnd, GetDlgItem(id), dy);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPropertiesDlg::ShowDependents()
{
    std::vector<std::string> dependents;
    FindDependents(m_strServiceName.str(), m_config.loadOrderGroup, &dependents);
    m_listDependents.SendMessage(LB_RESETCONTENT);
    for (const std::string& name : dependents)
        m_listDependents.AddString(name.c_str());
}

void CPropertiesDlg::ShowState()
{
    SERVICE_STATUS status{};
    CString words;
    if (platform::QueryServiceStatus(m_hService, &status))
        words = ServiceStateWords(status.dwCurrentState);
    ::SetDlgItemTextA(m_hWnd, IDC_PROP_STATE, words);
}

void CPropertiesDlg::UpdateAccountControls()
{
    const bool named = ::IsDlgButtonChecked(m_hWnd, IDC_PROP_THIS_ACCOUNT) == BST_CHECKED;
    for (int id : {IDC_PROP_ACCOUNT, IDC_PROP_PASSWORD, IDC_PROP_CONFIRM})
        ::EnableWindow(GetDlgItem(id), named);
    // The SCM lets only a Local System service interact with the desktop.
    const bool localSystem = ::IsDlgButtonChecked(m_hWnd, IDC_PROP_LOCAL_SYSTEM) == BST_CHECKED;
    if (!localSystem)
        ::CheckDlgButton(m_hWnd, IDC_PROP_INTERACTIVE, BST_UNCHECKED);
    ::EnableWindow(GetDlgItem(IDC_PROP_INTERACTIVE), localSystem);
}

void CPropertiesDlg::OnAccountChanged()
{
    UpdateAccountControls();
}

void CPropertiesDlg::OnBrowse()
{
    CFileDialog dialog(TRUE, "exe", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Programm files Files (*.exe)|*.exe|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() == IDOK)
        ::SetDlgItemTextA(m_hWnd, IDC_PROP_PATH, dialog.GetPathName());
}

void CPropertiesDlg::OnChangeDependencies()
{
    std::vector<CString> entries;
    for (int i = 0; i < m_listDependencies.GetCount(); ++i)
        entries.push_back(m_listDependencies.GetText(i));
    CDependenciesDlg dialog(entries, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_listDependencies.SendMessage(LB_RESETCONTENT);
    for (const CString& entry : dialog.GetEntries())
        m_listDependencies.AddString(entry);
}

bool CPropertiesDlg::Validate(const PropertiesForm& form, DWORD* resetDays, DWORD* restartMinutes, DWORD* restartDelay)
{
    auto refuse = [this](const char* text, int focusId) {
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        HWND box = GetDlgItem(focusId);
        ::SetFocus(box);
        ::SendMessageA(box, EM_SETSEL, 0, -1);
        return false;
    };
    if (form.startIndex == kDelayedStartIndex && form.startIndex != m_loaded.startIndex &&
        !m_config.delayedAutoStart.Available())
        return refuse(kDelayedStartNotSupported, IDC_PROP_START_TYPE);
    if (form.account == AccountKind::Named && form.accountName.empty())
        return refuse(kNoAccountName, IDC_PROP_ACCOUNT);
    // The password boxes count only with a named account: they are off otherwise.
    if (form.account == AccountKind::Named) {
        const Secret password = Secret::FromWindow(GetDlgItem(IDC_PROP_PASSWORD));
        const Secret confirmation = Secret::FromWindow(GetDlgItem(IDC_PROP_CONFIRM));
        if (!password.Equals(confirmation))
            return refuse(kPasswordsDiffer, IDC_PROP_PASSWORD);
    }
    *resetDays = 0;
    *restartMinutes = 0;
    if (m_config.failureActions.Available()) {
        if (!ParseBoundedNumber(form.resetDays, kMaxResetDays, resetDays))
            return refuse(kResetDaysInvalid, IDC_PROP_RESET_DAYS);
        if (!ParseBoundedNumber(form.restartMinutes, kMaxRestartMinutes, restartMinutes))
            return refuse(kRestartMinutesInvalid, IDC_PROP_RESTART_MINUTES);
    }
    *restartDelay = 0;
    if (HostedEditable()) {
        // A program left as it was stays as it was, even when it is missing.
        if (form.hosted.application != m_loaded.hosted.application && IsBlank(form.hosted.application))
            return refuse(kHostedApplicationEmpty, IDC_HOSTED_APPLICATION);
        if (!ParseBoundedNumber(form.hosted.restartDelay, 0xFFFFFFFF, restartDelay))
            return refuse(kHostedRestartDelayInvalid, IDC_HOSTED_RESTART_DELAY);
    }
    return true;
}

bool CPropertiesDlg::OnApply()
{
    CWaitCursor wait;
    const PropertiesForm entered = ReadForm();
    DWORD resetDays = 0, restartMinutes = 0, restartDelay = 0;
    if (!Validate(entered, &resetDays, &restartMinutes, &restartDelay))
        return false;

    const ServiceConfig desired = DesiredConfig(m_config, m_loaded, entered, resetDays, restartMinutes, IsExistingFile);
    WriteResult result;
    {
        // Only a named account has a password of its own; the boxes are off otherwise.
        const Secret password =
            entered.account == AccountKind::Named ? Secret::FromWindow(GetDlgItem(IDC_PROP_PASSWORD)) : Secret();
        result = WriteServiceConfig(m_hService, m_config, desired, &password);
    }
    if (result.failed)
        AfxMessageBox(ChangeErrorText(result.error, result.failedPart), MB_ICONSTOP);
    for (ConfigPart part : result.unsupported)
        AfxMessageBox(ChangeErrorText(result.unsupportedError, part), MB_ICONSTOP);

    if (result.Wrote(ConfigPart::Base)) {
        for (int id : {IDC_PROP_PASSWORD, IDC_PROP_CONFIRM})
            ::SetDlgItemTextA(m_hWnd, id, "");
        if (desired.account != m_config.account && AccountKindOf(desired.account) == AccountKind::Named) {
            const DWORD granted = GrantServiceLogonRight(desired.account);
            if (granted == ERROR_SUCCESS)
                AfxMessageBox(LogonRightGrantedText(desired.account.c_str()), MB_ICONINFORMATION);
            else
                AfxMessageBox(LogonRightFailedText(desired.account.c_str(), granted), MB_ICONEXCLAMATION);
        }
    }
    // The host's settings come last; a failed SCM item ended the write before them.
    const bool hostedWritten = !result.failed && ApplyHostedChange(entered, restartDelay);
    Reload(&result, &entered, hostedWritten);
    return !result.failed && result.unsupported.empty() && hostedWritten;
}

bool CPropertiesDlg::ApplyHostedChange(const PropertiesForm& entered, DWORD restartDelay)
{
    // Hosted or not as the window was read: a path changed in this same Apply
    // does not decide what happens to the settings the group showed.
    if (!HostedEditable())
        return true;
    const hosted::SettingsChange change = HostedSettingsChange(m_loaded.hosted, entered.hosted, restartDelay);
    if (IsEmptyChange(change))
        return true;
    const char* failedValue = nullptr;
    const LONG written = hosted::WriteSettingsChange(m_strServiceName.str(), change, &failedValue);
    if (written == ERROR_SUCCESS)
        return true;
    AfxMessageBox(HostedChangeErrorText(static_cast<DWORD>(written), failedValue), MB_ICONSTOP);
    return false;
}

void CPropertiesDlg::OnOK()
{
    if (OnApply())
        EndDialog(IDOK);
}
