#include "properties/PropertiesWindow.h"

#include "properties/PropertiesDlg.h"

void RunPropertiesWindow(SC_HANDLE scManager, SC_HANDLE service, const CString& serviceName)
{
    CPropertiesDlg dialog(scManager, service, serviceName);
    dialog.DoModal();
}
