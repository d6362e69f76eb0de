/* Dialogs and their controls: dialog templates, the dialog manager, push
   buttons and check boxes, static text and icons, the slider, and the
   message box. C-compatible. */
#ifndef PM_DLG_H
#define PM_DLG_H

#include <pm/base.h>

/* ---- Dialog results and ids ---- */
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

/* ---- Frame styles (low word of a frame's window style) ---- */
#define FS_ICON 0x00000001UL
#define FS_ACCELTABLE 0x00000002UL
#define FS_SHELLPOSITION 0x00000004UL
#define FS_TASKLIST 0x00000008UL
#define FS_NOBYTEALIGN 0x00000010UL
#define FS_NOMOVEWITHOWNER 0x00000020UL
#define FS_SYSMODAL 0x00000040UL
#define FS_DLGBORDER 0x00000080UL
#define FS_BORDER 0x00000100UL
#define FS_SCREENALIGN 0x00000200UL
#define FS_MOUSEALIGN 0x00000400UL
#define FS_SIZEBORDER 0x00000800UL

/* ---- Buttons (WC_BUTTON) ---- */
#define BS_PUSHBUTTON 0x0000UL
#define BS_CHECKBOX 0x0001UL
#define BS_AUTOCHECKBOX 0x0002UL
#define BS_RADIOBUTTON 0x0003UL
#define BS_AUTORADIOBUTTON 0x0004UL
#define BS_3STATE 0x0005UL
#define BS_AUTO3STATE 0x0006UL
#define BS_USERBUTTON 0x0007UL
#define BS_PRIMARYSTYLES 0x000FUL
#define BS_DEFAULT 0x0400UL
#define BS_NOPOINTERFOCUS 0x0800UL

#define BM_CLICK 0x0120 /* mp1 TRUE: a whole click (press and release) */
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123  /* mp1 BOOL -> previous */
#define BM_QUERYCHECK 0x0124 /* -> 0, 1 (or 2 for three-state) */
#define BM_SETCHECK 0x0125   /* mp1 state -> previous state */
#define BM_SETDEFAULT 0x0126 /* mp1 BOOL */

/* WM_CONTROL notification codes: mp1 = MPFROM2SHORT(id, code). */
#define BN_CLICKED 1 /* check boxes and radio buttons; mp2 the button */
#define BN_DBLCLICKED 2
#define BN_PAINT 3 /* user buttons; mp2 PUSERBUTTON */

/* BN_PAINT: paint the button in hps (its whole window rectangle). */
typedef struct _USERBUTTON {
    HWND hwnd;
    HPS hps;
    ULONG fsState;
    ULONG fsStateOld;
} USERBUTTON, *PUSERBUTTON;

#define BDS_HILITED 0x0100 /* pressed */
#define BDS_DISABLED 0x0200
#define BDS_DEFAULT 0x0400 /* the dialog's default button */

/* ---- Statics (WC_STATIC) ---- */
#define SS_TEXT 0x0001UL
#define SS_GROUPBOX 0x0002UL
#define SS_ICON 0x0003UL /* window text "#n": pointer resource n; size 0 x 0: the icon's */
#define SS_BITMAP 0x0004UL
#define SS_FGNDRECT 0x0005UL
#define SS_HALFTONERECT 0x0006UL
#define SS_BKGNDRECT 0x0007UL
#define SS_FGNDFRAME 0x0008UL
#define SS_HALFTONEFRAME 0x0009UL
#define SS_BKGNDFRAME 0x000AUL

#define SM_SETHANDLE 0x0100 /* SS_ICON: mp1 HPOINTER */
#define SM_QUERYHANDLE 0x0101

/* Text layout flags, also in an SS_TEXT static's style. */
#define DT_LEFT 0x0000
#define DT_QUERYEXTENT 0x0002
#define DT_UNDERSCORE 0x0010
#define DT_STRIKEOUT 0x0020
#define DT_TEXTATTRS 0x0040
#define DT_EXTERNALLEADING 0x0080
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_HALFTONE 0x1000
#define DT_MNEMONIC 0x2000
#define DT_WORDBREAK 0x4000
#define DT_ERASERECT 0x8000

/* ---- Slider (WC_SLIDER) ---- */
#define SLS_HORIZONTAL 0x0000UL
#define SLS_VERTICAL 0x0001UL
#define SLS_CENTER 0x0000UL
#define SLS_BOTTOM 0x0002UL
#define SLS_TOP 0x0004UL
#define SLS_LEFT 0x0002UL
#define SLS_RIGHT 0x0004UL
#define SLS_SNAPTOINCREMENT 0x0008UL
#define SLS_BUTTONSBOTTOM 0x0010UL
#define SLS_BUTTONSTOP 0x0020UL
#define SLS_BUTTONSLEFT 0x0010UL
#define SLS_BUTTONSRIGHT 0x0020UL
#define SLS_HOMELEFT 0x0000UL
#define SLS_HOMERIGHT 0x0040UL
#define SLS_HOMEBOTTOM 0x0000UL
#define SLS_HOMETOP 0x0040UL
#define SLS_PRIMARYSCALE1 0x0000UL
#define SLS_PRIMARYSCALE2 0x0080UL
#define SLS_READONLY 0x0100UL
#define SLS_RIBBONSTRIP 0x0200UL

/* Creation data: increments (positions) of the two scales, and the pels
   between them (0: fit the shaft). Only scale 1 is shown. */
typedef struct _SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
} SLDCDATA, *PSLDCDATA;

#define SLM_ADDDETENT 0x0369
#define SLM_QUERYDETENTPOS 0x036A
#define SLM_QUERYSCALETEXT 0x036B
#define SLM_QUERYSLIDERINFO 0x036C /* mp1 (SMA_ what, SMA_ unit) -> value */
#define SLM_QUERYTICKPOS 0x036D
#define SLM_QUERYTICKSIZE 0x036E /* mp1 tick -> length */
#define SLM_REMOVEDETENT 0x036F
#define SLM_SETSCALETEXT 0x0370
#define SLM_SETSLIDERINFO 0x0371 /* mp1 (SMA_ what, SMA_ unit), mp2 value -> BOOL */
#define SLM_SETTICKSIZE 0x0372   /* mp1 (tick or SMA_SETALLTICKS, length) -> BOOL */

#define SMA_SHAFTDIMENSIONS 0x0000
#define SMA_SHAFTPOSITION 0x0001
#define SMA_SLIDERARMDIMENSIONS 0x0002
#define SMA_SLIDERARMPOSITION 0x0003
#define SMA_RANGEVALUE 0x0000     /* the position in pels along the shaft */
#define SMA_INCREMENTVALUE 0x0001 /* the position in increments */
#define SMA_SETALLTICKS 0xFFFF

/* WM_CONTROL from a slider: mp1 = MPFROM2SHORT(id, code), mp2 = the arm
   position in increments. */
#define SLN_CHANGE 1      /* the arm came to rest at a new position */
#define SLN_SLIDERTRACK 2 /* the arm is being dragged */
#define SLN_SETFOCUS 3
#define SLN_KILLFOCUS 4

/* ---- Dialog templates (resource type RT_DIALOG) ----
   aItems[0] is the dialog frame: class WC_FRAME, its title, frame and window
   styles, its client area size, and a FRAMECDATA (FCF_TITLEBAR |
   FCF_DLGBORDER gives a titled dialog frame). The other items are its
   controls, created in order (which is the tab order). Positions and sizes
   are in dialog units from the lower-left corner of the client area: an x
   unit is a quarter of the system font's average character width, a y unit
   an eighth of its height. pszClass is a WC_* value or a registered class
   name; pCtlData the control data (SLDCDATA for a slider) or NULL. Texts
   are in usCodepage (0: the process codepage). The resource's bytes are one
   DLGTEMPLATE (cb = sizeof(DLGTEMPLATE)); everything it points to must
   outlive the program. */
typedef struct _DLGTITEM {
    PCSZ pszClass;
    PCSZ pszText;
    ULONG flStyle;
    SHORT x, y, cx, cy;
    USHORT id;
    const void* pCtlData;
} DLGTITEM, *PDLGTITEM;

typedef struct _DLGTEMPLATE {
    ULONG cb;
    USHORT usCodepage;
    USHORT cItems;
    const DLGTITEM* aItems;
} DLGTEMPLATE, *PDLGTEMPLATE;

/* ---- Message box ---- */
#define MB_OK 0x0000UL
#define MB_OKCANCEL 0x0001UL
#define MB_NOICON 0x0000UL
#define MB_ICONQUESTION 0x0010UL
#define MB_ICONEXCLAMATION 0x0020UL
#define MB_WARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x0030UL
#define MB_INFORMATION MB_ICONASTERISK
#define MB_ICONHAND 0x0040UL
#define MB_ERROR MB_ICONHAND
#define MB_DEFBUTTON1 0x0000UL
#define MB_APPLMODAL 0x0000UL
#define MB_SYSTEMMODAL 0x1000UL
#define MB_MOVEABLE 0x4000UL

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ERROR 0xFFFF

PM_EXTERN_C_BEGIN

/* Runs a dialog from template idDlg modally: WM_INITDLG (mp2 =
   pCreateParams), then a nested loop until WinDismissDlg; returns its result
   (DID_ERROR when the dialog cannot be made). An owner is disabled meanwhile.
   Timers and mouse messages of other windows go on. */
ULONG APIENTRY WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                         ULONG idDlg, PVOID pCreateParams);
HWND APIENTRY WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                         ULONG idDlg, PVOID pCreateParams);
HWND APIENTRY WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc,
                           const DLGTEMPLATE* pdlgt, PVOID pCreateParams);
ULONG APIENTRY WinProcessDlg(HWND hwndDlg);
BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult);
/* Esc -> WM_COMMAND DID_CANCEL; Enter -> the default button; Tab/Shift+Tab
   among WS_TABSTOP controls; arrows within a WS_GROUP group; WM_COMMAND
   dismisses with its id; WM_CLOSE is Esc. */
MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG lMaxText, PSZ pszText);

/* A modal box with the text, the caption as its title and an OK (and
   Cancel) button: returns MBID_OK, MBID_CANCEL, or MBID_ERROR. Enter is OK;
   Esc is Cancel, or OK when there is no Cancel. */
ULONG APIENTRY WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                             ULONG idWindow, ULONG flStyle);

/* Draws a pointer or icon with its lower-left corner at (x, y). */
#define DP_NORMAL 0x0000
BOOL APIENTRY WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs);

PM_EXTERN_C_END

#endif /* PM_DLG_H */
