// Resource ids of Korvald: dialogs, controls, strings, icon.
#pragma once

#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_INSTALLER 102
#define IDR_MAINFRAME 128
#define IDD_SERVICE_CONTROL 130
#define IDD_DEPENDENCIES 133
#define IDD_AUDIT 135
#define IDM_AUDIT 0x0020

// Dialog initialisation data (strings the framework adds to a box at start).
#define RT_DLGINIT_DATA 240

// Main window
#define IDC_DISPLAY_NAME 1001
#define IDC_SERVICE_TYPE 1002
#define IDC_SERVICE_NAME 1003
#define IDC_PATH 1006
#define IDC_BROWSE 1007
#define IDC_START_BOOT 1008
#define IDC_START_SYSTEM 1009
#define IDC_START_DISABLED 1010
#define IDC_START_MANUAL 1011
#define IDC_START_AUTO 1012
#define IDC_INTERACTIVE 1013
#define IDC_ERROR_IGNORE 1014
#define IDC_ERROR_NORMAL 1015
#define IDC_INSTALL 1016
#define IDC_UNINSTALL 1017
#define IDC_CONTROL 1018
#define IDC_ABOUT 1021
#define IDC_DEPENDENT 1031

// Service control window
#define IDC_STATUS 1019
#define IDC_START 1020
#define IDC_STOP 1021
#define IDC_PAUSE 1022
#define IDC_CONTINUE 1023
#define IDC_START_PARAMS 1024

// About window
#define IDC_MAIL_LINK 1025
#define IDC_MAIL_LINK2 1026
#define IDC_HOME_LINK 1028

// Dependencies window
#define IDC_DEPENDENCY_LIST 1032
#define IDC_GROUP_LIST 1033
#define IDC_ADD_GROUPS 1034
#define IDC_REMOVE_DEPENDENCIES 1035
#define IDC_SERVICES 1036
#define IDC_ADD_SERVICE 1037

// Security audit window
#define IDC_AUDIT_LIST 1200
#define IDC_AUDIT_FIX 1201
#define IDC_AUDIT_REFRESH 1202
#define IDC_AUDIT_STATUS 1203

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
