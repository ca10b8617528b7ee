// The numbers of the editor window's resources and controls: the resource
// script and the code share them, and the tests find the controls by them.
#pragma once

#define IDI_SENDOLIN 1
#define IDD_EDITOR 100
#define IDR_EDITOR_MENU 101
#define IDR_EDITOR_KEYS 102

// The address pages.
#define IDC_ADDRESS_TABS 1000
#define IDC_DISPLAY_NAME_LABEL 1001
#define IDC_DISPLAY_NAME 1002
#define IDC_FROM_LABEL 1003
#define IDC_FROM 1004
#define IDC_REPLY_TO_LABEL 1005
#define IDC_REPLY_TO 1006
#define IDC_TO_LABEL 1010
#define IDC_TO 1011
#define IDC_SUBJECT_LABEL 1012
#define IDC_SUBJECT 1013
#define IDC_PRIORITY_LABEL 1014
#define IDC_PRIORITY 1015
#define IDC_READ_RECEIPT 1016
#define IDC_CC_LABEL 1020
#define IDC_CC 1021
#define IDC_BCC_LABEL 1022
#define IDC_BCC 1023

// The attachments and the body.
#define IDC_ATTACHMENT_GROUP 1030
#define IDC_ATTACHMENTS 1031
#define IDC_ATTACHMENT_TOTAL 1032
#define IDC_ADD_ATTACHMENT 1033
#define IDC_REMOVE_ATTACHMENT 1034
#define IDC_BODY_GROUP 1040
#define IDC_BODY 1041

// The tool bar, the status bar and what it shows during a send.
#define IDC_TOOL_BAR 1050
#define IDC_STATUS_BAR 1051
#define IDC_SEND_PROGRESS 1052
#define IDC_CANCEL_SEND 1053

// The commands of the menu, the tool bar and the keys.
#define IDM_NEW 2001
#define IDM_SEND 2002
#define IDM_QUIT 2003
#define IDM_OPTIONS 2004
