#include "framework/FileDialog.h"

#include <commdlg.h>

#include "framework/WinApp.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_bOpen(openFileDialog), m_defaultExt(defaultExt ? defaultExt : ""), m_file{}, m_flags(flags), m_pParent(parent)
{
    if (fileName)
        lstrcpynA(m_file, fileName, sizeof(m_file));
    if (filter) {
        m_filter = filter;
        for (char& c : m_filter)
            if (c == '|')
                c = '\0';
        m_filter += '\0';
    }
}

INT_PTR CFileDialog::DoModal()
{
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_pParent ? m_pParent->m_hWnd : nullptr;
    ofn.hInstance = AfxGetResourceHandle();
    ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = m_file;
    ofn.nMaxFile = sizeof(m_file);
    ofn.lpstrDefExt = m_defaultExt.empty() ? nullptr : m_defaultExt.c_str();
    ofn.Flags = m_flags | OFN_EXPLORER;
    const BOOL chosen = m_bOpen ? ::GetOpenFileNameA(&ofn) : ::GetSaveFileNameA(&ofn);
    return chosen ? IDOK : IDCANCEL;
}
