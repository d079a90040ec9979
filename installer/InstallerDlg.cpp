#include "installer/InstallerDlg.h"

#include "about/AboutBox.h"
#include "audit/AuditDlg.h"
#include "framework/Controls.h"
#include "framework/DataExchange.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "listbox/ServiceListBox.h"
#include "services/scm/ServiceParameters.h"

namespace
{
// The system keeps the low four bits of a WM_SYSCOMMAND id for itself.
const UINT kSysCommandIdMask = 0xFFF0;
} // namespace

CInstallerDlg::CInstallerDlg(CWnd* parent)
    : CDialog(IDD_INSTALLER, parent), m_hIcon(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
}

CInstallerDlg::~CInstallerDlg() = default;

void CInstallerDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PATH, m_strPath);
    DDX_Check(pDX, IDC_INTERACTIVE, m_bInteractive);
    DDX_Radio(pDX, IDC_ERROR_IGNORE, m_nErrorControl);
    DDX_Radio(pDX, IDC_START_BOOT, m_nStartType);
    DDX_Text(pDX, IDC_DISPLAY_NAME, m_strDisplayName);
    DDX_CBString(pDX, IDC_SERVICE_NAME, m_strServiceName);
    DDX_Check(pDX, IDC_DEPENDENT, m_bDependent);
}

bool CInstallerDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); return true;
    case WM_PAINT: OnPaint(); return true;
    case WM_QUERYDRAGICON: result = reinterpret_cast<LRESULT>(OnQueryDragIcon()); return true;
    case WM_HELP: result = OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); return true;
    default: return false;
    }
}

bool CInstallerDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_SERVICE_NAME && code == CBN_EDITCHANGE) {
        OnEditChangeServiceName();
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_INSTALL: OnInstall(); return true;
    case IDC_CONTROL: OnControl(); return true;
    case IDC_PROPERTIES: OnProperties(); return true;
    case IDC_UNINSTALL: OnUninstall(); return true;
    case IDC_BROWSE: OnBrowse(); return true;
    case IDC_ABOUT: OnAbout(); return true;
    default: return false;
    }
}

BOOL CInstallerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (HMENU sysMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
        char aboutText[256] = {};
        ::LoadStringA(AfxGetResourceHandle(), IDS_ABOUTBOX, aboutText, sizeof(aboutText));
        if (aboutText[0]) {
            ::AppendMenuA(sysMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(sysMenu, MF_STRING, IDM_ABOUTBOX, aboutText);
        }
        ::AppendMenuA(sysMenu, MF_STRING, IDM_AUDIT, "Security audit...");
    }

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    m_pInstanceGuard = std::make_unique<CInstanceGuard>();
    if (!m_pInstanceGuard->TryCountFirstInstance()) {
        AfxMessageBox("An instance of this application is already running.\t\t\t\r"
                      "Can't run two instances of this application.",
                      MB_ICONSTOP);
        EndDialog(kStartRefused);
        return TRUE;
    }

    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    ::GetVersionExA(&version);
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        AfxMessageBox("This application can only run under Windows NT 3.5 or later.", MB_ICONSTOP);
        EndDialog(kStartRefused);
        return TRUE;
    }

    AfxMessageBox("You must either be logged on as an Administrator,\rOR\r"
                  "You must have Administrative rights to use this utility.",
                  0);

    FillServiceList(GetDlgItem(IDC_SERVICE_NAME));

    m_nStartType = scm::kManualStartRadio;
    m_nErrorControl = scm::kIgnoreErrorRadio;
    m_bInteractive = FALSE;
    ::SendDlgItemMessageA(m_hWnd, IDC_SERVICE_TYPE, CB_SETCURSEL, 0, 0);
    UpdateData(FALSE);

    m_hService = nullptr;
    m_hSCManager = nullptr;
    return TRUE;
}

void CInstallerDlg::OnSysCommand(UINT id, LPARAM)
{
    const UINT command = id & kSysCommandIdMask;
    if (command == IDM_ABOUTBOX)
        ShowAboutBox();
    else if (command == IDM_AUDIT)
        ShowAuditWindow();
    else if (id == SC_MAXIMIZE)
        return; // the window keeps its size
    else
        Default();
}

void CInstallerDlg::OnPaint()
{
    if (!::IsIconic(m_hWnd)) {
        Default();
        return;
    }
    CPaintDC dc(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    RECT rect;
    ::GetClientRect(m_hWnd, &rect);
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HCURSOR CInstallerDlg::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(m_hIcon);
}

void CInstallerDlg::OnOK()
{
    if (AfxMessageBox("Do you really want to exit?", MB_ICONQUESTION | MB_YESNO) == IDYES)
        CDialog::OnOK();
}

void CInstallerDlg::OnCancel()
{
    OnOK();
}

void CInstallerDlg::OnBrowse()
{
    UpdateData(TRUE);
    CFileDialog dialog(TRUE, "exe", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Programm files Files (*.exe)|*.exe|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() == IDOK) {
        m_strPath = dialog.GetPathName();
        UpdateData(FALSE);
    }
}

BOOL CInstallerDlg::OnHelpInfo(HELPINFO*)
{
    AfxMessageBox("Next version of Korvald will include the help file.", 0);
    return TRUE;
}

void CInstallerDlg::OnEditChangeServiceName()
{
    UpdateData(TRUE);
    m_strDisplayName = m_strServiceName;
    ::SetDlgItemTextA(m_hWnd, IDC_DISPLAY_NAME, m_strDisplayName);
}
