#include "dependencies/DependenciesDlg.h"

#include <vector>

#include "services/scm/DependencyList.h"
#include "framework/DataExchange.h"
#include "framework/MessageBox.h"
#include "framework/SystemMessage.h"
#include "listbox/ServiceListBox.h"
#include "platform/Registry.h"

namespace
{
const char kServiceGroupOrderKey[] = "System\\CurrentControlSet\\Control\\ServiceGroupOrder";
const DWORD kValueNameBufferSize = 300;
const DWORD kValueDataBufferSize = 10000;
// LB_GETSELITEMS is asked for this many indices at a time.
const int kSelectionRound = 199;
// A key that fails this many values in a row is broken as a whole (deleted
// while open, say); reading on would never reach its end.
const DWORD kMaxFailedValuesInARow = 1024;
// No service or group name is longer. A longer run of bytes in a value is no
// group, and the list box (Wine's, at least) fails on thousands of characters.
const int kMaxGroupNameLength = 256;

const char kNoGroupSelected[] = "You must selcect some group/s to add";
const char kNothingSelected[] = "You must selcect some groups or services to remove";

// Hands every selected entry of the list to `take` and deletes it from the list.
// The selection is read in rounds, so more entries than one read returns all
// move; returns false when nothing was selected.
template <class Take> bool MoveSelected(CListBox& list, Take take)
{
    int indices[kSelectionRound];
    bool movedAny = false;
    for (;;) {
        const int selected = list.GetSelItems(kSelectionRound, indices);
        if (selected <= 0)
            break;
        const int before = list.GetCount();
        for (int i = 0; i < selected; ++i)
            take(list.GetText(indices[i]));
        // Back to front, so the indices still to delete stay where they were.
        for (int i = selected - 1; i >= 0; --i)
            list.DeleteString(indices[i]);
        movedAny = true;
        if (list.GetCount() >= before)
            break; // the list refused to shrink: never loop on it
    }
    return movedAny;
}
} // namespace

CDependenciesDlg::CDependenciesDlg(CWnd* parent) : CDialog(IDD_DEPENDENCIES, parent) {}

CDependenciesDlg::CDependenciesDlg(const std::vector<CString>& initial, CWnd* parent)
    : CDialog(IDD_DEPENDENCIES, parent), m_bEditing(true), m_initial(initial)
{
}

void CDependenciesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GROUP_LIST, m_listGroups);
    DDX_Control(pDX, IDC_DEPENDENCY_LIST, m_listDependencies);
    DDX_CBString(pDX, IDC_SERVICES, m_strService);
}

bool CDependenciesDlg::OnCommand(UINT id, UINT code)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_ADD_GROUPS: OnAddGroups(); return true;
    case IDC_REMOVE_DEPENDENCIES: OnRemoveDependencies(); return true;
    case IDC_ADD_SERVICE: OnAddService(); return true;
    default: return false;
    }
}

BOOL CDependenciesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillServiceList(GetDlgItem(IDC_SERVICES));
    LoadServiceGroups();
    AddInitialEntries();
    return TRUE;
}

void CDependenciesDlg::AddInitialEntries()
{
    for (const CString& entry : m_initial) {
        if (entry.IsEmpty())
            continue;
        m_listDependencies.AddString(entry);
        // A group already depended on is no longer offered, as if moved by ">>>".
        if (entry[0] == '+') {
            const CString group = entry.Mid(1);
            const int index = static_cast<int>(m_listGroups.SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                        reinterpret_cast<LPARAM>(group.GetString())));
            if (index >= 0)
                m_listGroups.DeleteString(index);
        }
    }
}

void CDependenciesDlg::LoadServiceGroups()
{
    platform::RegKey key;
    const LONG opened = platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServiceGroupOrderKey, 0, KEY_READ, key.put());
    if (opened != ERROR_SUCCESS) {
        AfxMessageBox(GetSystemErrorText(static_cast<DWORD>(opened)), 0);
        return;
    }

    std::vector<char> name(kValueNameBufferSize);
    std::vector<BYTE> data(kValueDataBufferSize);
    DWORD failedInARow = 0;
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = kValueNameBufferSize - 1;
        DWORD dataSize = kValueDataBufferSize;
        DWORD type = 0;
        const LONG read =
            platform::RegEnumValueA(key.get(), index, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        if (read == ERROR_NO_MORE_ITEMS)
            break;
        // A value too long for the buffers, or one that cannot be read: skip it.
        if (read != ERROR_SUCCESS) {
            if (++failedInARow >= kMaxFailedValuesInARow)
                break;
            continue;
        }
        failedInARow = 0;
        const DWORD length = dataSize < kValueDataBufferSize ? dataSize : kValueDataBufferSize;
        for (const CString& group : scm::SplitGroupNames(data.data(), length)) {
            if (group.GetLength() <= kMaxGroupNameLength)
                m_listGroups.AddString(group);
        }
    }
}

void CDependenciesDlg::OnAddGroups()
{
    const bool moved =
        MoveSelected(m_listGroups, [this](const CString& group) { m_listDependencies.AddString("+" + group); });
    if (!moved)
        AfxMessageBox(kNoGroupSelected, MB_ICONINFORMATION);
}

void CDependenciesDlg::OnRemoveDependencies()
{
    const bool moved = MoveSelected(m_listDependencies, [this](const CString& entry) {
        // A service entry just leaves the list: the services box still offers it.
        if (!entry.IsEmpty() && entry[0] == '+')
            m_listGroups.AddString(entry.Mid(1));
    });
    if (!moved)
        AfxMessageBox(kNothingSelected, MB_ICONINFORMATION);
}

void CDependenciesDlg::OnAddService()
{
    UpdateData(TRUE);
    // An empty entry would end the handed-over list early and lose every entry after it.
    if (m_strService.IsEmpty())
        return;
    const int count = m_listDependencies.GetCount();
    for (int i = 0; i < count; ++i) {
        if (m_listDependencies.GetText(i).CompareNoCase(m_strService) == 0) {
            AfxMessageBox(m_strService + scm::kDependencyAlreadyPresent, MB_ICONSTOP);
            return;
        }
    }
    m_listDependencies.AddString(m_strService);
}

void CDependenciesDlg::OnOK()
{
    const int count = m_listDependencies.GetCount();
    if (count <= 0) {
        m_pDependencies.reset();
        m_entries.clear();
        // Editing an installed service's list: an emptied list is a choice.
        if (m_bEditing)
            CDialog::OnOK();
        // Otherwise nothing chosen: stay open so the user can add entries or cancel.
        return;
    }
    std::vector<CString> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(m_listDependencies.GetText(i));
    // Never truncate: a cut list would create a service with other dependencies than chosen.
    if (scm::DependencyListLength(entries) > scm::kDependencyListSize) {
        AfxMessageBox(scm::kDependencyListTooLong, MB_ICONSTOP);
        return;
    }
    m_pDependencies = scm::BuildDependencyList(entries);
    m_entries = entries;
    CDialog::OnOK();
}
