// Every resource id of the program: the pointers, the pictures, the popup
// menu and its commands, the two dialogs and their controls. The resource
// list and templates here define the resources under these ids; the code
// loads them by the same names.
#pragma once

// Pointers, 32 by 32 with a hot spot.
#define PTR_ICON 1    // the program's icon: the task entry, the dialogs' icon
#define PTR_POKE 10   // poking hand, hot spot (6, 17)
#define PTR_STROKE 11 // open hand, hot spot (6, 16)
// A static control of style SS_ICON names its icon in its text.
#define PTR_ICON_TEXT "#1"

// The six pictures of the character, 64 by 120, in this order.
#define BMP_IDLE 20
#define BMP_FUNI 21
#define BMP_FUNI_BLINK 22
#define BMP_NADE_A 23
#define BMP_NADE_B 24
#define BMP_BLINK 25

// The popup menu and its commands; language n of the table is IDM_LANG_FIRST + n.
#define ID_POPUP_MENU 30
#define IDM_EXIT 32
#define IDM_OPTIONS 33
#define IDM_ABOUT 34
#define IDM_LANGUAGE 35
#define IDM_LANG_FIRST 300

// The Options dialog and its controls.
#define IDD_OPTIONS 100
#define IDC_USE_MSG 102
#define IDC_USE_SND 103
#define IDC_POS_SLIDER 104
#define IDC_POS_VALUE 105
#define IDC_MSG_LABEL 108
#define IDC_SND_LABEL 109
#define IDC_POS_LABEL 110

// The About dialog and its text.
#define IDD_ABOUT 200
#define IDC_ABOUT_TEXT 202

// A control or menu item that nothing looks up (the icons, the separator).
#define ID_NONE 0xFFFF
