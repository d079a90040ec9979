#include "about/AboutDlg.h"

#include "framework/DataExchange.h"

// Keep these in step with the texts of template IDD_ABOUTBOX in res/About.rc.
const char kAboutMailAddress[] = "author@example.org";
const char kAboutMailAddress2[] = "korvald@example.org";
const char kAboutHomePage[] = "http://www.example.org/korvald";

// No parent: the dialog layer picks the owner.
CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HOME_LINK, m_linkHome);
    DDX_Control(pDX, IDC_MAIL_LINK2, m_linkMail2);
    DDX_Control(pDX, IDC_MAIL_LINK, m_linkMail);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_linkMail.SetTarget(CString("mailto:") + kAboutMailAddress);
    m_linkMail2.SetTarget(CString("mailto:") + kAboutMailAddress2);
    m_linkHome.SetTarget(kAboutHomePage);
    return TRUE;
}
