#pragma once
// The About window: name and version, a notice, the author credit and three
// links (two mail addresses and the home page).
#include "about/HyperLink.h"
#include "framework/Dialog.h"
#include "res/resource.h"

// The addresses the links show; the mail links' targets put "mailto:" in front.
extern const char kAboutMailAddress[];
extern const char kAboutMailAddress2[];
extern const char kAboutHomePage[];

class CAboutDlg : public CDialog
{
  public:
    CAboutDlg();
    ~CAboutDlg() override;

    CHyperLink m_linkHome;
    CHyperLink m_linkMail2;
    CHyperLink m_linkMail;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
