#include "audit/AuditDlg.h"

#include <commctrl.h>

#include "framework/MessageBox.h"
#include "framework/SystemMessage.h"
#include "framework/WaitCursor.h"
#include "services/audit/HardenRules.h"
#include "services/commands/Harden.h"

namespace
{
struct Column {
    const char* title;
    int width; // pixels
};
const Column kColumns[] = {{"Service", 120}, {"Finding", 150}, {"Severity", 60}, {"Path", 280}};
} // namespace

CAuditDlg::CAuditDlg(CWnd* parent) : CDialog(IDD_AUDIT, parent) {}

CAuditDlg::~CAuditDlg() = default;

bool CAuditDlg::OnMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT&)
{
    switch (msg) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != IDC_AUDIT_LIST || header->code != LVN_ITEMCHANGED)
            return false;
        OnSelectionChanged();
        return true;
    }
    default: return false;
    }
}

bool CAuditDlg::OnCommand(UINT id, UINT code)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_AUDIT_FIX: OnFix(); return true;
    case IDC_AUDIT_REFRESH: OnRefresh(); return true;
    default: return false;
    }
}

BOOL CAuditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, IDC_AUDIT_LIST, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                          LVS_EX_FULLROWSELECT);
    AddColumns();
    OnRefresh();
    return TRUE;
}

void CAuditDlg::AddColumns()
{
    for (int i = 0; i < static_cast<int>(sizeof(kColumns) / sizeof(kColumns[0])); ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(kColumns[i].title);
        column.cx = kColumns[i].width;
        column.iSubItem = i;
        ::SendDlgItemMessageA(m_hWnd, IDC_AUDIT_LIST, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

void CAuditDlg::OnRefresh()
{
    {
        CWaitCursor wait;
        m_report = audit::RunAudit();
    }
    FillList();
}

void CAuditDlg::FillList()
{
    const HWND list = GetDlgItem(IDC_AUDIT_LIST);
    ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int index = 0;
    for (const audit::Row& row : m_report.rows) {
        const std::string texts[] = {row.service, audit::FindingText(row), audit::SeverityName(row.severity), row.path};
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<char*>(texts[0].c_str());
        index = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        for (int column = 1; column < 4; ++column) {
            item.iSubItem = column;
            item.pszText = const_cast<char*>(texts[column].c_str());
            ::SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
        }
        ++index;
    }
    OnSelectionChanged();
}

int CAuditDlg::SelectedRow() const
{
    const int index = static_cast<int>(
        ::SendDlgItemMessageA(m_hWnd, IDC_AUDIT_LIST, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return index >= 0 && index < static_cast<int>(m_report.rows.size()) ? index : -1;
}

void CAuditDlg::OnSelectionChanged()
{
    const int selected = SelectedRow();
    const bool fixable = selected >= 0 && (audit::IsFixable(m_report.rows[static_cast<size_t>(selected)]) ||
                                           audit::FixHardens(m_report.rows[static_cast<size_t>(selected)]));
    ::EnableWindow(GetDlgItem(IDC_AUDIT_FIX), fixable);
    SetStatus(selected >= 0 ? audit::AdviceText(m_report.rows[static_cast<size_t>(selected)]) : Summary());
}

void CAuditDlg::OnFix()
{
    const int selected = SelectedRow();
    if (selected >= 0 && audit::FixHardens(m_report.rows[static_cast<size_t>(selected)])) {
        OnHarden(m_report.rows[static_cast<size_t>(selected)].service);
        return;
    }
    if (selected < 0 || !audit::IsFixable(m_report.rows[static_cast<size_t>(selected)]))
        return;
    const audit::Row row = m_report.rows[static_cast<size_t>(selected)];
    const std::string& service = row.service;
    if (AfxMessageBox(audit::FixQuestionText(row).c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;

    audit::FixResult fixed;
    {
        CWaitCursor wait;
        fixed = audit::FixRow(row);
    }
    if (!fixed.Fixed()) {
        const std::string reason = fixed.error != ERROR_SUCCESS ? GetSystemErrorText(fixed.error).str() : fixed.refusal;
        AfxMessageBox((audit::FixFailedText(row) + ".\r" + reason).c_str(), MB_ICONSTOP);
    }
    OnRefresh();
    if (fixed.Fixed())
        SetStatus("The path of " + service + " is now " + fixed.path);
}

// The plan shown, and carried out once the administrator says yes.
void CAuditDlg::OnHarden(std::string service)
{
    commands::HardenResult plan;
    {
        CWaitCursor wait;
        plan = commands::PlanHarden(service, commands::HardenOptions());
    }
    if (!plan.Succeeded()) {
        AfxMessageBox((service + " could not be hardened.\r" + commands::HardenErrorText(plan)).c_str(), MB_ICONSTOP);
        return;
    }
    std::string question = "Harden " + service + "?\r";
    for (const std::string& line : commands::HardenPlanLines(plan.plan))
        question += "\r" + line;
    question += "\r\rA running service keeps its former account until it starts again.";
    if (AfxMessageBox(question.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    commands::HardenResult done;
    {
        CWaitCursor wait;
        done = commands::HardenService(service, commands::HardenOptions());
    }
    if (!done.Succeeded())
        AfxMessageBox((service + " could not be hardened.\r" + commands::HardenErrorText(done)).c_str(), MB_ICONSTOP);
    OnRefresh();
    if (done.Succeeded())
        SetStatus(service + " now runs as " + done.plan.account + ". korvaldc harden " + service +
                  " --undo puts it back.");
}

void CAuditDlg::SetStatus(const std::string& text)
{
    ::SetDlgItemTextA(m_hWnd, IDC_AUDIT_STATUS, text.c_str());
}

std::string CAuditDlg::Summary() const
{
    if (m_report.listError != ERROR_SUCCESS)
        return audit::ListErrorText(m_report);
    const size_t count = m_report.rows.size();
    std::string text = std::to_string(count) + (count == 1 ? " finding in " : " findings in ") +
                       std::to_string(m_report.servicesRead) + " services.";
    if (count > 0)
        text += " Select a row to see what to do.";
    return text;
}

void ShowAuditWindow()
{
    CAuditDlg dialog;
    dialog.DoModal();
}
