#pragma once
// The common Open/Save dialog.
#include <windows.h>

#include <commdlg.h>

#include <string>

#include "framework/Wnd.h"

class CFileDialog
{
  public:
    // filter: pairs of "description|pattern|", ended by "|".
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);

    INT_PTR DoModal();
    CString GetPathName() const { return CString(m_file); }

  private:
    BOOL m_bOpen;
    std::string m_defaultExt;
    std::string m_filter;
    char m_file[MAX_PATH * 4];
    DWORD m_flags;
    CWnd* m_pParent;
};
