#include "properties/PropertiesDlg.h"

#include <vector>

#include "dependencies/DependenciesDlg.h"
#include "framework/DataExchange.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "properties/MoreSettingsDlg.h"
#include "services/scm/ServiceSecurity.h"
#include "platform/Scm.h"
#include "services/scm/AccountRights.h"
#include "services/commands/ConfigChange.h"
#include "services/commands/ConfigMessages.h"
#include "services/hosting/HostedSettings.h"
#include "services/hosting/ProcessRules.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServicePath.h"
#include "services/scm/ServiceState.h"

namespace
{
const int kAccountRadios[] = {IDC_PROP_LOCAL_SYSTEM, IDC_PROP_LOCAL_SERVICE, IDC_PROP_NETWORK_SERVICE,
                              IDC_PROP_THIS_ACCOUNT};
const int kRecoveryControls[] = {IDC_PROP_FIRST_FAILURE, IDC_PROP_SECOND_FAILURE,  IDC_PROP_LATER_FAILURES,
                                 IDC_PROP_RESET_DAYS,    IDC_PROP_RESTART_MINUTES, IDC_PROP_PROGRAM,
                                 IDC_PROP_PARAMETERS};
// The hosted values the group shows, each in its control, with the refusal of
// an entry that cannot be written: an empty required text, or a number that is none.
struct HostedControl {
    const char* value;
    int id;
    const char* refusal;
};
const HostedControl kHostedControls[] = {
    {hosted::kApplication, IDC_HOSTED_APPLICATION, commands::kHostedApplicationEmpty},
    {hosted::kAppDirectory, IDC_HOSTED_DIRECTORY, nullptr},
    {hosted::kAppParameters, IDC_HOSTED_PARAMETERS, nullptr},
    {hosted::kAppStdout, IDC_HOSTED_STDOUT, nullptr},
    {hosted::kAppStderr, IDC_HOSTED_STDERR, nullptr},
    {hosted::kAppExit, IDC_HOSTED_EXIT, nullptr},
    {hosted::kAppRestartDelay, IDC_HOSTED_RESTART_DELAY, commands::kHostedRestartDelayInvalid},
    {hosted::kAppRotateFiles, IDC_HOSTED_ROTATE, nullptr},
    {hosted::kAppRotateBytes, IDC_HOSTED_ROTATE_BYTES, commands::kHostedRotateBytesInvalid},
    {hosted::kKorvaldRotateKeep, IDC_HOSTED_ROTATE_KEEP, commands::kHostedRotateKeepInvalid},
    {hosted::kAppTimestampLog, IDC_HOSTED_TIMESTAMPS, nullptr},
    {hosted::kAppPriority, IDC_HOSTED_PRIORITY, nullptr},
};
const int kBottomButtons[] = {IDC_PROP_MORE, IDOK, IDCANCEL, IDC_APPLY};
const char kCouldNotRead[] = "Could not be read.";
const char kNoAccountName[] = "Enter the name of the account.";

const hosted::Value& HostedValue(const HostedControl& control)
{
    return *hosted::FindValue(control.value);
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

// Only a change of state is worth a call to the window manager.
void SetEnabled(HWND control, bool enabled)
{
    if ((::IsWindowEnabled(control) != FALSE) != enabled)
        ::EnableWindow(control, enabled);
}

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// A switch is on at any number but 0, as the other wrapper reads
// AppRotateFiles (a Korvald service of before may keep a count in it).
bool IsOn(const std::string& text)
{
    return !text.empty() && text != "0";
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

CPropertiesDlg::CPropertiesDlg(SC_HANDLE scManager, SC_HANDLE service, const CString& serviceName, CWnd* parent)
    : CDialog(IDD, parent), m_hSCManager(scManager), m_hService(service), m_strServiceName(serviceName)
{
}

CPropertiesDlg::~CPropertiesDlg() = default;

void CPropertiesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROP_DEPENDENCIES, m_listDependencies);
    DDX_Control(pDX, IDC_PROP_DEPENDENTS, m_listDependents);
    DDX_Text(pDX, IDC_PROP_DISPLAY_NAME, m_form.displayName);
    DDX_Text(pDX, IDC_PROP_DESCRIPTION, m_form.description);
    DDX_Text(pDX, IDC_PROP_PATH, m_form.path);
    DDX_CBIndex(pDX, IDC_PROP_SERVICE_TYPE, m_form.typeIndex);
    DDX_Check(pDX, IDC_PROP_INTERACTIVE, m_form.interactive);
    DDX_CBIndex(pDX, IDC_PROP_START_TYPE, m_form.startIndex);
    DDX_CBIndex(pDX, IDC_PROP_ERROR_CONTROL, m_form.errorIndex);
    // The radio buttons are in the order of AccountKind.
    DDX_Radio(pDX, IDC_PROP_LOCAL_SYSTEM, m_form.account);
    DDX_Text(pDX, IDC_PROP_ACCOUNT, m_form.accountName);
    DDX_LBStrings(pDX, IDC_PROP_DEPENDENCIES, m_form.dependencies);
    DDX_CBIndex(pDX, IDC_PROP_FIRST_FAILURE, m_form.actions[0]);
    DDX_CBIndex(pDX, IDC_PROP_SECOND_FAILURE, m_form.actions[1]);
    DDX_CBIndex(pDX, IDC_PROP_LATER_FAILURES, m_form.actions[2]);
    DDX_Text(pDX, IDC_PROP_RESET_DAYS, m_form.resetDays);
    DDX_Text(pDX, IDC_PROP_RESTART_MINUTES, m_form.restartMinutes);
    DDX_Text(pDX, IDC_PROP_PROGRAM, m_form.program);
    DDX_Text(pDX, IDC_PROP_PARAMETERS, m_form.parameters);
    DDX_Check(pDX, IDC_PROP_NON_CRASH, m_form.actionsOnNonCrashFailures);
    // A choice or a priority by its name, which is its list entry; a switch as
    // a check box that keeps the stored number while it is left alone; any
    // other value as text.
    for (const HostedControl& control : kHostedControls) {
        std::string& text = m_form.hosted[control.value];
        const hosted::Value& value = HostedValue(control);
        if (value.kind() == hosted::Kind::Choice || value.form == &hosted::forms::Priority) {
            DDX_CBString(pDX, control.id, text);
        } else if (value.form == &hosted::forms::Switch) {
            bool on = IsOn(text);
            DDX_Check(pDX, control.id, on);
            if (pDX->m_bSaveAndValidate && on != IsOn(text))
                text = on ? "1" : "0";
        } else {
            DDX_Text(pDX, control.id, text);
        }
    }
}

bool CPropertiesDlg::OnCommand(UINT id, UINT code)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_APPLY: OnApply(); return true;
    case IDC_PROP_BROWSE: OnBrowse(); return true;
    case IDC_PROP_CHANGE_DEPENDENCIES: OnChangeDependencies(); return true;
    case IDC_PROP_MORE: OnMoreSettings(); return true;
    case IDC_PROP_LOCAL_SYSTEM:
    case IDC_PROP_LOCAL_SERVICE:
    case IDC_PROP_NETWORK_SERVICE:
    case IDC_PROP_THIS_ACCOUNT: OnAccountChanged(); return true;
    default: return false;
    }
}

BOOL CPropertiesDlg::OnInitDialog()
{
    // The list strings only: Reload writes every field, once.
    ExecuteDlgInit();
    SetWindowText("Properties of " + m_strServiceName);
    // No length limit of the edit box's own: the SCM's texts come whole.
    for (int id : {IDC_PROP_DISPLAY_NAME, IDC_PROP_DESCRIPTION, IDC_PROP_PATH, IDC_PROP_ACCOUNT, IDC_PROP_PROGRAM,
                   IDC_PROP_PARAMETERS})
        ::SendDlgItemMessageA(m_hWnd, id, EM_SETLIMITTEXT, 0, 0);
    for (const HostedControl& control : kHostedControls)
        if (HostedValue(control).kind() == hosted::Kind::Text)
            ::SendDlgItemMessageA(m_hWnd, control.id, EM_SETLIMITTEXT, 0, 0);
    for (const hosted::PriorityName& name : hosted::PriorityNames())
        ::SendDlgItemMessageA(m_hWnd, IDC_HOSTED_PRIORITY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.word));
    m_hostedGroupHeight = ChildRect(m_hWnd, GetDlgItem(IDOK)).top - ChildRect(m_hWnd, GetDlgItem(IDC_HOSTED_GROUP)).top;
    if (!Reload(nullptr, nullptr))
        EndDialog(IDCANCEL); // never shown
    return TRUE;
}

bool CPropertiesDlg::Reload(const scm::WriteResult* result, const PropertiesForm* entered, bool hostedWritten)
{
    scm::ServiceConfig config;
    const DWORD error = ReadConfig(&config);
    if (error != ERROR_SUCCESS) {
        AfxMessageBox(commands::ReadErrorText(error), MB_ICONSTOP);
        return false;
    }
    // The DACL on a handle of its own, so that a service whose DACL may not be
    // read is still shown: at the first read, and again after a write of it.
    const bool securityWritten = result && (result->Wrote(scm::ConfigPart::Security) ||
                                            (result->failed && result->failedPart == scm::ConfigPart::Security));
    config.security =
        !result || securityWritten ? scm::ReadServiceSecurity(m_hSCManager, m_strServiceName.str()) : m_config.security;
    const PropertiesForm before = m_loaded;
    const bool wasHostedEditable = HostedEditable();
    m_config = config;
    PropertiesForm form = FormFromConfig(m_config);
    // The group follows the ImagePath as the SCM holds it now.
    m_hosted = hosted::IsHostedImagePath(m_config.binaryPath);
    m_hostedState = scm::ItemState::Read;
    if (m_hosted) {
        hosted::StoredSettings stored;
        const LONG read = hosted::ReadStoredSettings(m_strServiceName.str(), &stored);
        // Without its key every setting has its default; the first write makes the key.
        if (read == ERROR_SUCCESS || read == ERROR_FILE_NOT_FOUND)
            form.hosted = HostedFormFromSettings(stored);
        else
            m_hostedState = scm::ItemState::Failed;
    }
    ShowForm(form);
    // What the boxes show, so that a text the boxes change (line ends) counts as unchanged.
    m_loaded = ReadForm();

    if (result && entered) {
        // The user's entries of the items that were not written stay in the form;
        // the hosted ones only while the group stays the one they were typed in.
        const bool keepHosted = !hostedWritten && wasHostedEditable && HostedEditable();
        for (scm::ConfigPart part : result->unsupported) {
            if (part == scm::ConfigPart::DelayedStart)
                m_config.delayedAutoStart.state = scm::ItemState::NotSupported;
            else if (part == scm::ConfigPart::FailureActions)
                m_config.failureActions.state = scm::ItemState::NotSupported;
            else if (part == scm::ConfigPart::FailureActionsFlag)
                m_config.failureActionsOnNonCrashFailures.state = scm::ItemState::NotSupported;
            else if (part == scm::ConfigPart::SidType)
                m_config.sidType.state = scm::ItemState::NotSupported;
            else if (part == scm::ConfigPart::Privileges)
                m_config.requiredPrivileges.state = scm::ItemState::NotSupported;
            else if (part == scm::ConfigPart::Preshutdown)
                m_config.preshutdownTimeout.state = scm::ItemState::NotSupported;
            else if (part == scm::ConfigPart::Triggers)
                m_config.triggers.state = scm::ItemState::NotSupported;
        }
        ShowForm(KeepEntries(m_loaded, before, *entered, *result, !keepHosted));
    }
    ShowSupport();
    ShowDependents();
    ShowState();
    return true;
}

DWORD CPropertiesDlg::ReadConfig(scm::ServiceConfig* config)
{
    return scm::ReadServiceConfig(m_hService, m_strServiceName.str(), config);
}

PropertiesForm CPropertiesDlg::ReadForm()
{
    UpdateData(TRUE);
    // The name box counts only with a named account: it is off otherwise.
    if (m_form.account != scm::AccountKind::Named)
        m_form.accountName.clear();
    return m_form;
}

void CPropertiesDlg::ShowForm(const PropertiesForm& form)
{
    m_form = form;
    m_form.description = WithCrLf(form.description);
    UpdateData(FALSE);
    UpdateAccountControls();
}

void CPropertiesDlg::ShowNote(int noteId, scm::ItemState state)
{
    HWND note = GetDlgItem(noteId);
    // A hidden note's text is never seen: it is written when the note shows.
    if (state != scm::ItemState::Read)
        ::SetWindowTextA(note, state == scm::ItemState::NotSupported ? commands::kNotSupportedNote : kCouldNotRead);
    ::ShowWindow(note, state == scm::ItemState::Read ? SW_HIDE : SW_SHOW);
}

void CPropertiesDlg::ShowSupport()
{
    const bool description = m_config.description.Available();
    SetEnabled(GetDlgItem(IDC_PROP_DESCRIPTION), description);
    ShowNote(IDC_PROP_DESCRIPTION_NOTE, m_config.description.state);
    // The start type stays: only its delayed entry depends on the item.
    ShowNote(IDC_PROP_START_NOTE, m_config.delayedAutoStart.state);
    const bool recovery = m_config.failureActions.Available();
    for (int id : kRecoveryControls)
        SetEnabled(GetDlgItem(id), recovery);
    ShowNote(IDC_PROP_RECOVERY_NOTE, m_config.failureActions.state);
    SetEnabled(GetDlgItem(IDC_PROP_NON_CRASH), m_config.failureActionsOnNonCrashFailures.Available());
    ShowNote(IDC_PROP_NON_CRASH_NOTE, m_config.failureActionsOnNonCrashFailures.state);
    ShowHostedGroup(m_hosted);
    // A hidden group's controls keep their state until the group shows again.
    if (m_hosted)
        for (const HostedControl& control : kHostedControls)
            SetEnabled(GetDlgItem(control.id), HostedEditable());
    ShowNote(IDC_HOSTED_NOTE, m_hostedState);
}

void CPropertiesDlg::ShowHostedGroup(bool show)
{
    // The template has the group's controls hidden and its room kept; each of the
    // two is changed only when it differs from what is wanted.
    if (show != m_hostedGroupShown) {
        m_hostedGroupShown = show;
        HWND note = GetDlgItem(IDC_HOSTED_NOTE); // ShowNote's own
        const RECT group = ChildRect(m_hWnd, GetDlgItem(IDC_HOSTED_GROUP));
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            const RECT rect = ChildRect(m_hWnd, child);
            if (child != note && rect.top >= group.top && rect.bottom <= group.bottom)
                ::ShowWindow(child, show ? SW_SHOWNA : SW_HIDE);
        }
    }
    if (show == m_hostedRoomKept)
        return;
    m_hostedRoomKept = show;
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
    scm::FindDependents(m_strServiceName.str(), m_config.loadOrderGroup, &dependents);
    m_listDependents.SendMessage(LB_RESETCONTENT);
    for (const std::string& name : dependents)
        m_listDependents.AddString(name.c_str());
}

void CPropertiesDlg::ShowState()
{
    SERVICE_STATUS status{};
    CString words;
    if (scm::QueryStatus(m_hService, &status) == ERROR_SUCCESS)
        words = scm::ServiceStateWords(status.dwCurrentState);
    ::SetDlgItemTextA(m_hWnd, IDC_PROP_STATE, words);
}

void CPropertiesDlg::UpdateAccountControls()
{
    const bool named = ::IsDlgButtonChecked(m_hWnd, IDC_PROP_THIS_ACCOUNT) == BST_CHECKED;
    for (int id : {IDC_PROP_ACCOUNT, IDC_PROP_PASSWORD, IDC_PROP_CONFIRM})
        SetEnabled(GetDlgItem(id), named);
    // The SCM lets only a Local System service interact with the desktop.
    const bool localSystem = ::IsDlgButtonChecked(m_hWnd, IDC_PROP_LOCAL_SYSTEM) == BST_CHECKED;
    if (!localSystem)
        ::CheckDlgButton(m_hWnd, IDC_PROP_INTERACTIVE, BST_UNCHECKED);
    SetEnabled(GetDlgItem(IDC_PROP_INTERACTIVE), localSystem);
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

void CPropertiesDlg::OnMoreSettings()
{
    // The window edits the form; Apply writes it with the rest.
    CMoreSettingsDlg dialog(ReadForm().more, m_config, this);
    if (dialog.DoModal() == IDOK)
        m_form.more = dialog.Settings();
}

bool CPropertiesDlg::Validate(const PropertiesForm& form, DWORD* resetDays, DWORD* restartMinutes)
{
    auto refuse = [this](const char* text, int focusId) {
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        HWND box = GetDlgItem(focusId);
        ::SetFocus(box);
        ::SendMessageA(box, EM_SETSEL, 0, -1);
        return false;
    };
    if (form.startIndex == scm::kDelayedStartIndex && form.startIndex != m_loaded.startIndex &&
        !m_config.delayedAutoStart.Available())
        return refuse(commands::kDelayedStartNotSupported, IDC_PROP_START_TYPE);
    if (form.account == scm::AccountKind::Named && form.accountName.empty())
        return refuse(kNoAccountName, IDC_PROP_ACCOUNT);
    // The password boxes count only with a named account: they are off otherwise.
    if (form.account == scm::AccountKind::Named) {
        const scm::Secret password = scm::Secret::FromWindow(GetDlgItem(IDC_PROP_PASSWORD));
        const scm::Secret confirmation = scm::Secret::FromWindow(GetDlgItem(IDC_PROP_CONFIRM));
        if (!password.Equals(confirmation))
            return refuse(commands::kPasswordsDiffer, IDC_PROP_PASSWORD);
    }
    *resetDays = 0;
    *restartMinutes = 0;
    if (m_config.failureActions.Available()) {
        if (!scm::ParseBoundedNumber(form.resetDays, scm::kMaxResetDays, resetDays))
            return refuse(commands::kResetDaysInvalid, IDC_PROP_RESET_DAYS);
        if (!scm::ParseBoundedNumber(form.restartMinutes, scm::kMaxRestartMinutes, restartMinutes))
            return refuse(commands::kRestartMinutesInvalid, IDC_PROP_RESTART_MINUTES);
    }
    if (HostedEditable()) {
        for (const HostedControl& control : kHostedControls) {
            const hosted::Value& value = HostedValue(control);
            const std::string& text = form.hosted.at(control.value);
            std::string number;
            // A program left as it was stays as it was, even when it is missing.
            if (value.required && text != m_loaded.hosted.at(control.value) && IsBlank(text))
                return refuse(control.refusal, control.id);
            // A number typed in an edit box; a switch and a priority come from their controls.
            const bool typed = value.form == &hosted::forms::Plain || value.form == &hosted::forms::Size;
            if (value.kind() == hosted::Kind::Number && typed && !HostedNumberText(value, text, &number))
                return refuse(control.refusal, control.id);
        }
    }
    return true;
}

bool CPropertiesDlg::OnApply()
{
    CWaitCursor wait;
    const PropertiesForm entered = ReadForm();
    DWORD resetDays = 0, restartMinutes = 0;
    if (!Validate(entered, &resetDays, &restartMinutes))
        return false;

    const scm::ServiceConfig desired =
        DesiredConfig(m_config, m_loaded, entered, resetDays, restartMinutes, scm::IsExistingFile);
    commands::ConfigChangeResult result;
    {
        // Only a named account has a password of its own; the boxes are off otherwise.
        const scm::Secret password = entered.account == scm::AccountKind::Named
                                         ? scm::Secret::FromWindow(GetDlgItem(IDC_PROP_PASSWORD))
                                         : scm::Secret();
        commands::ConfigChange change;
        change.current = &m_config;
        change.desired = &desired;
        change.password = &password;
        // Hosted or not as the window was read: a path changed in this same Apply
        // does not decide what happens to the settings the group showed.
        if (HostedEditable())
            change.hosted = HostedSettingsChange(m_loaded.hosted, entered.hosted);
        result = commands::WriteConfigChange(m_hSCManager, m_strServiceName.str(), change);
    }
    const scm::WriteResult& written = result.scm;
    if (written.failed)
        AfxMessageBox(commands::ChangeErrorText(written.error, written.failedPart), MB_ICONSTOP);
    for (scm::ConfigPart part : written.unsupported)
        AfxMessageBox(commands::ChangeErrorText(written.unsupportedError, part), MB_ICONSTOP);

    if (written.Wrote(scm::ConfigPart::Base)) {
        for (int id : {IDC_PROP_PASSWORD, IDC_PROP_CONFIRM})
            ::SetDlgItemTextA(m_hWnd, id, "");
        if (desired.account != m_config.account && scm::AccountTakesPassword(desired.account)) {
            const DWORD granted = scm::GrantServiceLogonRight(desired.account);
            if (granted == ERROR_SUCCESS)
                AfxMessageBox(commands::LogonRightGrantedText(desired.account.c_str()), MB_ICONINFORMATION);
            else
                AfxMessageBox(commands::LogonRightFailedText(desired.account.c_str(), granted), MB_ICONEXCLAMATION);
        }
    }
    // The host's settings come last; a failed SCM item ended the write before them.
    if (!written.failed && result.hostedError != ERROR_SUCCESS)
        AfxMessageBox(commands::HostedChangeErrorText(static_cast<DWORD>(result.hostedError), result.hostedFailedValue),
                      MB_ICONSTOP);
    const bool hostedWritten = result.HostedWritten();
    Reload(&written, &entered, hostedWritten);
    return !written.failed && written.unsupported.empty() && hostedWritten;
}

void CPropertiesDlg::OnOK()
{
    if (OnApply())
        EndDialog(IDOK);
}
