#pragma once
// The properties window: a service's whole configuration, shown as the SCM
// holds it and written back item by item, only what the user changed.
#include <string>

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "properties/PropertiesForm.h"
#include "res/resource.h"
#include "services/scm/ServiceConfig.h"

class CPropertiesDlg : public CDialog
{
  public:
    enum { IDD = IDD_PROPERTIES };

    // The caller keeps and closes the handles: the SCM's (connect) and the
    // service's, opened with kConfigReadAccess. Apply opens the service again
    // with the rights its changes need.
    CPropertiesDlg(SC_HANDLE scManager, SC_HANDLE service, const CString& serviceName, CWnd* parent = nullptr);
    ~CPropertiesDlg() override;

    // The form, bound to its controls by DoDataExchange: what they show.
    PropertiesForm m_form;

    // Writes what changed; true when everything asked for was written.
    bool OnApply();
    void OnBrowse();
    void OnChangeDependencies();
    // The second window: the SID type, the required privileges, the preshutdown time.
    void OnMoreSettings();
    void OnAccountChanged();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

  protected:
    bool OnCommand(UINT id, UINT code) override;
    // The configuration as the SCM holds it (ReadServiceConfig); a test stands in
    // a system that has the items Wine lacks.
    virtual DWORD ReadConfig(scm::ServiceConfig* config);

  private:
    // Reads the configuration again and shows it. After a write, the items
    // `result` did not write keep what the user had entered (`entered`).
    // `hostedWritten` tells whether the hosted settings the user changed were all written.
    bool Reload(const scm::WriteResult* result, const PropertiesForm* entered, bool hostedWritten = true);
    // The controls into m_form, and the form as they show it.
    PropertiesForm ReadForm();
    void ShowForm(const PropertiesForm& form);
    void ShowSupport();
    void ShowNote(int noteId, scm::ItemState state);
    void ShowDependents();
    void ShowState();
    // Shows or hides the hosted group; the buttons below it move up by its
    // height when it is hidden, and the window shrinks by as much.
    void ShowHostedGroup(bool show);
    bool HostedEditable() const { return m_hosted && m_hostedState == scm::ItemState::Read; }
    void UpdateAccountControls();
    // Checks the entries that cannot go to the SCM as they are; reports the first
    // fault and puts the focus on its box.
    bool Validate(const PropertiesForm& form, DWORD* resetDays, DWORD* restartMinutes);

    SC_HANDLE m_hSCManager;
    SC_HANDLE m_hService;
    CString m_strServiceName;
    scm::ServiceConfig m_config; // as the SCM holds it, from the last read
    PropertiesForm m_loaded;     // the form as that read showed it
    // Whether that read's ImagePath runs Korvald's host, and how its settings read.
    bool m_hosted = false;
    scm::ItemState m_hostedState = scm::ItemState::Read;
    bool m_hostedGroupShown = false; // the template has its controls hidden
    bool m_hostedRoomKept = true;    // and the room for them kept
    int m_hostedGroupHeight = 0;     // pixels from the group's top to the buttons' top
    CListBox m_listDependencies;
    CListBox m_listDependents;
};
