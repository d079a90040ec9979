#pragma once
// The dependencies window: the user collects service groups and installed
// services into a dependency list for the service about to be created, or edits
// the list of an installed service.
#include <memory>
#include <vector>

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "res/resource.h"

class CDependenciesDlg : public CDialog
{
  public:
    explicit CDependenciesDlg(CWnd* parent = nullptr);
    // Starts with these entries in the dependency list (group names with their
    // "+"). OK then takes an emptied list too: it means no dependencies at all.
    explicit CDependenciesDlg(const std::vector<CString>& initial, CWnd* parent = nullptr);

    // The entries of the dependency list at OK, in list order.
    const std::vector<CString>& GetEntries() const { return m_entries; }

    // The list built by OK, or null (none chosen, or the window was cancelled).
    // Valid until this object is destroyed; the caller neither changes nor frees it.
    char* GetDependencies() const { return m_pDependencies.get(); }

    void LoadServiceGroups();
    void OnAddGroups();
    void OnRemoveDependencies();
    void OnAddService();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

  protected:
    bool OnCommand(UINT id, UINT code) override;

  private:
    void AddInitialEntries();

    std::unique_ptr<char[]> m_pDependencies;
    bool m_bEditing = false;
    std::vector<CString> m_initial;
    std::vector<CString> m_entries;
    CListBox m_listGroups;
    CListBox m_listDependencies;
    CString m_strService;
};
