#include "properties/PropertiesWindow.h"

#include "properties/PropertiesDlg.h"

void RunPropertiesWindow(SC_HANDLE service, const CString& serviceName)
{
    CPropertiesDlg dialog(service, serviceName);
    dialog.DoModal();
}
