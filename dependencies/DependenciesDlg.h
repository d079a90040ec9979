#pragma once
// The dependencies window: the user collects service groups and installed
// services into a dependency list for the service about to be created.
#include <memory>

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "res/resource.h"

class CDependenciesDlg : public CDialog {
public:
    explicit CDependenciesDlg(CWnd* parent = nullptr);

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
    std::unique_ptr<char[]> m_pDependencies;
    CListBox m_listGroups;
    CListBox m_listDependencies;
    CString m_strService;
};
