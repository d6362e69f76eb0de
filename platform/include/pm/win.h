/* The window manager: anchor block, message queue, classes, windows,
   positions, timers, paint, mouse, keyboard, pointers and frames.
   C-compatible. Values not fixed by the classic API are our own. */
#ifndef PM_WIN_H
#define PM_WIN_H

#include <pm/base.h>

/* ---- Errors (WinGetLastError) ---- */
#ifndef PMERR_INVALID_HWND
#define PMERR_INVALID_HWND 0x1001
#endif
#ifndef PMERR_INVALID_HAB
#define PMERR_INVALID_HAB 0x1002
#endif
#ifndef PMERR_INVALID_HMQ
#define PMERR_INVALID_HMQ 0x1003
#endif
#ifndef PMERR_INVALID_PARAMETER
#define PMERR_INVALID_PARAMETER 0x1004
#endif
#ifndef PMERR_INVALID_FLAG
#define PMERR_INVALID_FLAG 0x1005
#endif
#ifndef PMERR_RESOURCE_NOT_FOUND
#define PMERR_RESOURCE_NOT_FOUND 0x2099UL /* shared with the graphics layer */
#endif
#ifndef PMERR_INVALID_HPTR
#define PMERR_INVALID_HPTR 0x1007
#endif
#ifndef PMERR_NO_MSG_QUEUE
#define PMERR_NO_MSG_QUEUE 0x1008
#endif
#ifndef PMERR_INVALID_WINDOW_CLASS
#define PMERR_INVALID_WINDOW_CLASS 0x1009
#endif
#ifndef PMERR_WINDOW_CREATE_FAILED
#define PMERR_WINDOW_CREATE_FAILED 0x100A
#endif
#ifndef PMERR_INVALID_HPS
#define PMERR_INVALID_HPS 0x100B
#endif
#ifndef PMERR_NOT_IN_A_PM_SESSION
#define PMERR_NOT_IN_A_PM_SESSION 0x100C
#endif
#ifndef PMERR_INVALID_TIMER
#define PMERR_INVALID_TIMER 0x100D
#endif
#ifndef PMERR_INSUFFICIENT_MEMORY
#define PMERR_INSUFFICIENT_MEMORY 0x100E
#endif

/* ---- Special window handles ---- */
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

/* ---- Messages ---- */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ADJUSTWINDOWPOS 0x0008
#define WM_SETWINDOWPARAMS 0x000A
#define WM_QUERYWINDOWPARAMS 0x000B
#define WM_HITTEST 0x000C
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_WINDOWPOSCHANGED 0x0010
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_QUERYDLGCODE 0x003A
#define WM_INITDLG 0x003B
#define WM_SETICON 0x003E
#define WM_QUERYICON 0x003F
#define WM_INITMENU 0x0041
#define WM_MENUSELECT 0x0042
#define WM_MENUEND 0x0043
#define WM_MEASUREITEM 0x0045
#define WM_DRAWITEM 0x0046
#define WM_CONTROLPOINTER 0x0048
#define WM_PRESPARAMCHANGED 0x004A

#define WM_MOUSEFIRST 0x0070
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_BUTTON2DBLCLK 0x0076
#define WM_BUTTON3DOWN 0x0077
#define WM_BUTTON3UP 0x0078
#define WM_BUTTON3DBLCLK 0x0079
#define WM_MOUSELAST 0x0079
#define WM_CHAR 0x007A
#define WM_VIOCHAR 0x007B

#define WM_CHORD 0x0410
#define WM_BUTTON1MOTIONSTART 0x0411
#define WM_BUTTON1MOTIONEND 0x0412
#define WM_BUTTON1CLICK 0x0413
#define WM_BUTTON2MOTIONSTART 0x0414
#define WM_BUTTON2MOTIONEND 0x0415
#define WM_BUTTON2CLICK 0x0416
#define WM_BUTTON3MOTIONSTART 0x0417
#define WM_BUTTON3MOTIONEND 0x0418
#define WM_BUTTON3CLICK 0x0419
#define WM_BEGINDRAG 0x0420
#define WM_ENDDRAG 0x0421
#define WM_SINGLESELECT 0x0422
#define WM_OPEN 0x0423
#define WM_CONTEXTMENU 0x0424
#define WM_CONTEXTHELP 0x0425
#define WM_TEXTEDIT 0x0426
#define WM_BEGINSELECT 0x0427
#define WM_ENDSELECT 0x0428

#define WM_USER 0x1000

/* ---- Window styles (high word: system; low word: the class's own) ---- */
#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_SYNCPAINT 0x02000000UL
#define WS_MINIMIZED 0x01000000UL
#define WS_MAXIMIZED 0x00800000UL
#define WS_ANIMATE 0x00400000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL
#define WS_MULTISELECT 0x00040000UL

/* ---- Class styles ---- */
#define CS_MOVENOTIFY 0x00000001UL
#define CS_SIZEREDRAW 0x00000004UL
/* A top-level window of a CS_HITTEST class gets one WM_HITTEST, at its centre,
   when it is made: HT_TRANSPARENT makes the whole window transparent to the
   mouse, which then reaches whatever lies under it, another program's window
   included. The display has to know that before the pointer comes. */
#define CS_HITTEST 0x00000008UL
#define CS_PUBLIC 0x00000010UL
#define CS_FRAME 0x00000020UL
#define CS_CLIPCHILDREN 0x20000000UL
#define CS_CLIPSIBLINGS 0x10000000UL
#define CS_PARENTCLIP 0x08000000UL
#define CS_SAVEBITS 0x04000000UL
#define CS_SYNCPAINT 0x02000000UL

/* ---- Predefined classes: small atoms in place of a name ---- */
#define WC_FRAME ((PSZ)(uintptr_t)0xffff0001U)
#define WC_COMBOBOX ((PSZ)(uintptr_t)0xffff0002U)
#define WC_BUTTON ((PSZ)(uintptr_t)0xffff0003U)
#define WC_MENU ((PSZ)(uintptr_t)0xffff0004U)
#define WC_STATIC ((PSZ)(uintptr_t)0xffff0005U)
#define WC_ENTRYFIELD ((PSZ)(uintptr_t)0xffff0006U)
#define WC_LISTBOX ((PSZ)(uintptr_t)0xffff0007U)
#define WC_SCROLLBAR ((PSZ)(uintptr_t)0xffff0008U)
#define WC_TITLEBAR ((PSZ)(uintptr_t)0xffff0009U)
#define WC_MLE ((PSZ)(uintptr_t)0xffff000AU)
#define WC_SLIDER ((PSZ)(uintptr_t)0xffff0026U)

/* ---- Positions ---- */
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000

typedef struct _SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

/* ---- Queue ---- */
typedef struct _QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

#define PM_REMOVE 0x0001
#define PM_NOREMOVE 0x0000

/* ---- Creation ---- */
typedef struct _CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PSZ pszText;
    PSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

#pragma pack(push, 2)
typedef struct _FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
} FRAMECDATA, *PFRAMECDATA;
#pragma pack(pop)

#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_SIZEBORDER 0x00000008UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_MAXBUTTON 0x00000020UL
#define FCF_MINMAX 0x00000030UL
#define FCF_VERTSCROLL 0x00000040UL
#define FCF_HORZSCROLL 0x00000080UL
#define FCF_DLGBORDER 0x00000100UL
#define FCF_BORDER 0x00000200UL
#define FCF_SHELLPOSITION 0x00000400UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_NOBYTEALIGN 0x00001000UL
#define FCF_NOMOVEWITHOWNER 0x00002000UL
#define FCF_ICON 0x00004000UL
#define FCF_ACCELTABLE 0x00008000UL

/* Window parameters (WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS) */
#define WPM_TEXT 0x0001
#define WPM_CCHTEXT 0x0008
typedef struct _WNDPARAMS {
    ULONG fsStatus;
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
} WNDPARAMS, *PWNDPARAMS;

/* ---- Window words and relations ---- */
#define QWL_USER 0
#define QWS_ID (-1)
#define QWL_STYLE (-2)
#define QWP_PFNWP (-3)
#define QWL_HMQ (-4)

#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_NEXTTOP 6
#define QW_PREVTOP 7
#define QW_FRAMEOWNER 8

/* ---- Dialog codes (WM_QUERYDLGCODE) ---- */
#define DLGC_ENTRYFIELD 0x0001
#define DLGC_BUTTON 0x0002
#define DLGC_RADIOBUTTON 0x0004
#define DLGC_STATIC 0x0008
#define DLGC_DEFAULT 0x0010
#define DLGC_PUSHBUTTON 0x0020
#define DLGC_CHECKBOX 0x0040
#define DLGC_SCROLLBAR 0x0080
#define DLGC_MENU 0x0100
#define DLGC_TABONCLICK 0x0200
#define DLGC_MLE 0x0400

/* ---- Mouse: mp1 = MPFROM2SHORT(x, y) window-relative; mp2 = MPFROM2SHORT(hit test, KC_ flags) */
#define HT_NORMAL 0
#define HT_TRANSPARENT (-1)
#define HT_DISCARD (-2)
#define HT_ERROR (-3)

/* ---- Keyboard: WM_CHAR mp1 = MPFROMSH2CH(KC_ flags, repeat, scan code), mp2 = MPFROM2SHORT(char,
 * VK_) */
#define KC_NONE 0x0000
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080
#define KC_LONEKEY 0x0100

#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BUTTON3 0x03
#define VK_BREAK 0x04
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ALTGRAF 0x0C
#define VK_PAUSE 0x0D
#define VK_CAPSLOCK 0x0E
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_ENTER 0x1E
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F6 0x25
#define VK_F7 0x26
#define VK_F8 0x27
#define VK_F9 0x28
#define VK_F10 0x29
#define VK_F11 0x2A
#define VK_F12 0x2B

/* ---- Pointers ---- */
#define SPTR_ARROW 1
#define SPTR_TEXT 2
#define SPTR_WAIT 3
#define SPTR_MOVE 5

/* ---- Paint ---- */
/* WinInvalidateRect: fIncludeChildren. */

PM_EXTERN_C_BEGIN

/* Anchor block and queue */
HAB APIENTRY WinInitialize(ULONG flOptions);
BOOL APIENTRY WinTerminate(HAB hab);
HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq);
ERRORID APIENTRY WinGetLastError(HAB hab);
BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                        ULONG msgFilterLast);
BOOL APIENTRY WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                         ULONG msgFilterLast, ULONG fl);
MRESULT APIENTRY WinDispatchMsg(HAB hab, PQMSG pqmsg);
BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL APIENTRY WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
ULONG APIENTRY WinGetCurrentTime(HAB hab);

/* Classes and windows */
BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                               ULONG cbWindowData);
MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                              LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind,
                              ULONG id, PVOID pCtlData, PVOID pPresParams);
BOOL APIENTRY WinDestroyWindow(HWND hwnd);
PFNWP APIENTRY WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
BOOL APIENTRY WinIsWindow(HAB hab, HWND hwnd);
HAB APIENTRY WinQueryAnchorBlock(HWND hwnd);
/* This program's windows only: another application's process is not known
   here, and its windows answer FALSE. */
BOOL APIENTRY WinQueryWindowProcess(HWND hwnd, PPID ppid, PTID ptid);
HWND APIENTRY WinQueryWindow(HWND hwnd, LONG cmd);
HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id);
HWND APIENTRY WinQueryDesktopWindow(HAB hab, HDC hdc);
HWND APIENTRY WinQueryObjectWindow(HWND hwndDesktop);
BOOL APIENTRY WinSetOwner(HWND hwnd, HWND hwndNewOwner);
ULONG APIENTRY WinQueryWindowULong(HWND hwnd, LONG index);
BOOL APIENTRY WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
USHORT APIENTRY WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL APIENTRY WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
BOOL APIENTRY WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);
LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG APIENTRY WinQueryWindowTextLength(HWND hwnd);
BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText);
BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL APIENTRY WinIsWindowEnabled(HWND hwnd);
LONG APIENTRY WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch);

/* Positions */
BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                              ULONG fl);
BOOL APIENTRY WinSetMultWindowPos(HAB hab, PSWP pswp, ULONG cswp);
BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow);
BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL APIENTRY WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
BOOL APIENTRY WinIsWindowVisible(HWND hwnd);
BOOL APIENTRY WinIsWindowShowing(HWND hwnd);
BOOL APIENTRY WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
HWND APIENTRY WinQueryActiveWindow(HWND hwndDesktop);
/* The monitor that shows a desktop point (the nearest one when none does):
   its rectangle in desktop coordinates. A desktop on one screen is one
   monitor the size of the screen. */
BOOL APIENTRY WinQueryMonitorRect(HWND hwndDesktop, const POINTL* pptl, PRECTL prcl);
LONG APIENTRY WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXPOINTER 22
#define SV_CYPOINTER 23
#define SV_DBLCLKTIME 24
#define SV_CXDBLCLK 25
#define SV_CYDBLCLK 26
#define SV_CXMOTIONSTART 27
#define SV_CYMOTIONSTART 28

/* Timers */
ULONG APIENTRY WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL APIENTRY WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

/* Paint */
BOOL APIENTRY WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL APIENTRY WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL APIENTRY WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
BOOL APIENTRY WinUpdateWindow(HWND hwnd);
HPS APIENTRY WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL APIENTRY WinEndPaint(HPS hps);
HPS APIENTRY WinGetPS(HWND hwnd);
BOOL APIENTRY WinReleasePS(HPS hps);
BOOL APIENTRY WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);

/* Rectangles */
BOOL APIENTRY WinIntersectRect(HAB hab, PRECTL prclDst, const RECTL* prclSrc1,
                               const RECTL* prclSrc2);
BOOL APIENTRY WinUnionRect(HAB hab, PRECTL prclDst, const RECTL* prclSrc1, const RECTL* prclSrc2);
BOOL APIENTRY WinSetRect(HAB hab, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);
BOOL APIENTRY WinSetRectEmpty(HAB hab, PRECTL prcl);
BOOL APIENTRY WinCopyRect(HAB hab, PRECTL prclDst, const RECTL* prclSrc);
BOOL APIENTRY WinIsRectEmpty(HAB hab, const RECTL* prcl);
BOOL APIENTRY WinEqualRect(HAB hab, const RECTL* prcl1, const RECTL* prcl2);
BOOL APIENTRY WinOffsetRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);
BOOL APIENTRY WinInflateRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);
BOOL APIENTRY WinPtInRect(HAB hab, const RECTL* prcl, const POINTL* pptl);

/* Mouse, pointer, keyboard focus */
BOOL APIENTRY WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND APIENTRY WinQueryCapture(HWND hwndDesktop);
BOOL APIENTRY WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
BOOL APIENTRY WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);
BOOL APIENTRY WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
HPOINTER APIENTRY WinQueryPointer(HWND hwndDesktop);
HPOINTER APIENTRY WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad);
HPOINTER APIENTRY WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
BOOL APIENTRY WinDestroyPointer(HPOINTER hptr);
HWND APIENTRY WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren);
BOOL APIENTRY WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND APIENTRY WinQueryFocus(HWND hwndDesktop);

/* Platform extension: another application's window that this process holds
   a handle to (from WinQueryActiveWindow) moved or changed its size, as the
   desktop says so, between timer ticks. Posted to the window named by
   pmWinWatchForeignMoves with mp1 = that window's handle; one is pending at
   most. A null hwnd stops the messages. */
#define PMWM_FOREIGNMOVED 0x0F80
BOOL APIENTRY pmWinWatchForeignMoves(HAB hab, HWND hwnd);

/* Platform extension: one running instance per name, display and user.
   TRUE when this process now holds pszName on the display (or the display
   cannot tell), FALSE when another process of the same user holds it there.
   The claim lasts until WinTerminate or the end of the process, however it
   ends, so a crash leaves nothing behind. */
BOOL APIENTRY pmWinClaimInstance(HAB hab, PCSZ pszName);

PM_EXTERN_C_END

#endif /* PM_WIN_H */
