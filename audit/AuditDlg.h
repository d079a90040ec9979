#pragma once
// The security audit window: the findings of every installed service in a
// list, what to do about the selected one, and Fix for an unquoted path.
#include "framework/Dialog.h"
#include "res/resource.h"
#include "services/audit/Audit.h"

class CAuditDlg : public CDialog
{
  public:
    explicit CAuditDlg(CWnd* parent = nullptr);
    ~CAuditDlg() override;

#ifdef KORVALD_TEST_SEAMS
    // The rows as the list shows them, in its order.
    const audit::Report& GetReport() const
    {
        return m_report;
    }
#endif

    void OnFix();
    void OnHarden(std::string service); // a copy: the refresh replaces the row it came from
    void OnRefresh();
    void OnSelectionChanged();

    BOOL OnInitDialog() override;

  protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnCommand(UINT id, UINT code) override;

  private:
    void AddColumns();
    void FillList();
    // Index of the selected row, -1 when none.
    int SelectedRow() const;
    void SetStatus(const std::string& text);
    std::string Summary() const;

    audit::Report m_report;
};

// Runs the audit window, modal.
void ShowAuditWindow();
