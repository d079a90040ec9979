#pragma once
// The properties window's second window: the service's settings the first
// has no room for (the SID type, the required privileges, the preshutdown
// time, the triggers, the security descriptor). It edits the properties window's form; that window's
// Apply writes it.
#include "framework/Dialog.h"
#include "properties/PropertiesForm.h"
#include "res/resource.h"
#include "services/scm/ServiceConfig.h"

class CMoreSettingsDlg : public CDialog
{
  public:
    enum { IDD = IDD_MORE_SETTINGS };

    // `config` tells which items the system keeps: the others show the note
    // and cannot be changed.
    CMoreSettingsDlg(const MoreSettings& settings, const scm::ServiceConfig& config, CWnd* parent = nullptr);

    // The entries at OK, checked.
    const MoreSettings& Settings() const { return m_settings; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

  private:
    void ShowNote(int noteId, int controlId, scm::ItemState state);

    MoreSettings m_settings;
    scm::ServiceConfig m_config;
};
