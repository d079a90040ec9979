// The name box's filling, apart from the listing so that a program without
// windows (korvaldc) links none of this.
#include "listbox/ServiceListBox.h"

#include "framework/MessageBox.h"
#include "services/commands/InstallMessages.h"
#include "services/scm/ServiceList.h"

void FillServiceList(HWND comboBox)
{
    const scm::ServiceListing listing = scm::ListInstalledServices([](scm::ServiceListEvent event, DWORD) {
        switch (event) {
        case scm::ServiceListEvent::KeyNotOpened: AfxMessageBox("Error while opening.", 0); break;
        case scm::ServiceListEvent::KeyCreated: AfxMessageBox("Error.", 0); break;
        case scm::ServiceListEvent::ScmNotOpened: AfxMessageBox(commands::kScmOpenErrorText, MB_ICONSTOP); break;
        }
    });
    if (!listing.complete)
        return;
    ::SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : listing.names)
        ::SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}
