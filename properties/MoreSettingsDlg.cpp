#include "properties/MoreSettingsDlg.h"

#include "framework/DataExchange.h"
#include "framework/MessageBox.h"
#include "services/commands/ConfigMessages.h"

namespace
{
const char kCouldNotRead[] = "Could not be read.";
const char* const kSidTypeEntries[] = {"None", "Unrestricted", "Restricted"};
} // namespace

CMoreSettingsDlg::CMoreSettingsDlg(const MoreSettings& settings, const scm::ServiceConfig& config, CWnd* parent)
    : CDialog(IDD, parent), m_settings(settings), m_config(config)
{
}

void CMoreSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_MORE_SID_TYPE, m_settings.sidTypeIndex);
    DDX_Text(pDX, IDC_MORE_PRIVILEGES, m_settings.privileges);
    DDX_Text(pDX, IDC_MORE_PRESHUTDOWN, m_settings.preshutdownMs);
    DDX_Text(pDX, IDC_MORE_TRIGGERS, m_settings.triggers);
    DDX_Text(pDX, IDC_MORE_SECURITY, m_settings.security);
}

BOOL CMoreSettingsDlg::OnInitDialog()
{
    for (const char* entry : kSidTypeEntries)
        ::SendDlgItemMessageA(m_hWnd, IDC_MORE_SID_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    ::SendDlgItemMessageA(m_hWnd, IDC_MORE_PRIVILEGES, EM_SETLIMITTEXT, 0, 0);
    ShowNote(IDC_MORE_SID_TYPE_NOTE, IDC_MORE_SID_TYPE, m_config.sidType.state);
    ShowNote(IDC_MORE_PRIVILEGES_NOTE, IDC_MORE_PRIVILEGES, m_config.requiredPrivileges.state);
    ShowNote(IDC_MORE_PRESHUTDOWN_NOTE, IDC_MORE_PRESHUTDOWN, m_config.preshutdownTimeout.state);
    ::SendDlgItemMessageA(m_hWnd, IDC_MORE_TRIGGERS, EM_SETLIMITTEXT, 0, 0);
    ShowNote(IDC_MORE_TRIGGERS_NOTE, IDC_MORE_TRIGGERS, m_config.triggers.state);
    ::SendDlgItemMessageA(m_hWnd, IDC_MORE_SECURITY, EM_SETLIMITTEXT, 0, 0);
    ShowNote(IDC_MORE_SECURITY_NOTE, IDC_MORE_SECURITY, m_config.security.state);
    return CDialog::OnInitDialog();
}

void CMoreSettingsDlg::ShowNote(int noteId, int controlId, scm::ItemState state)
{
    HWND note = GetDlgItem(noteId);
    if (state != scm::ItemState::Read)
        ::SetWindowTextA(note, state == scm::ItemState::NotSupported ? commands::kNotSupportedNote : kCouldNotRead);
    ::ShowWindow(note, state == scm::ItemState::Read ? SW_HIDE : SW_SHOW);
    ::EnableWindow(GetDlgItem(controlId), state == scm::ItemState::Read);
}

void CMoreSettingsDlg::OnOK()
{
    const MoreSettings before = m_settings;
    UpdateData(TRUE);
    // Only an entry the user changed is checked: one left as read is written as it is.
    const auto refuse = [this](const std::string& text, int focusId) {
        AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
        HWND box = GetDlgItem(focusId);
        ::SetFocus(box);
        ::SendMessageA(box, EM_SETSEL, 0, -1);
    };
    std::string problem;
    if (m_settings.privileges != before.privileges && !PrivilegeNames(m_settings.privileges, nullptr, &problem))
        return refuse(problem, IDC_MORE_PRIVILEGES);
    if (m_settings.preshutdownMs != before.preshutdownMs && !PreshutdownMs(m_settings.preshutdownMs, nullptr))
        return refuse(kPreshutdownInvalid, IDC_MORE_PRESHUTDOWN);
    if (m_settings.triggers != before.triggers && !TriggerLines(m_settings.triggers, nullptr, &problem))
        return refuse(problem, IDC_MORE_TRIGGERS);
    if (m_settings.security != before.security && !SecurityText(m_settings.security, nullptr, &problem))
        return refuse("The security descriptor " + problem, IDC_MORE_SECURITY);
    CDialog::OnOK();
}
