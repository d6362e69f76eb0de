/* Menus: menu windows built from templates, the menu messages, owner-drawn
   items and popup menus. C-compatible. */
#ifndef PM_MENU_H
#define PM_MENU_H

#include <pm/base.h>

/* ---- Menu messages ---- */
#define MM_INSERTITEM 0x0180     /* mp1 PMENUITEM, mp2 text -> position or MIT_ERROR */
#define MM_DELETEITEM 0x0181     /* mp1 (id, fIncludeSubmenus) -> items left */
#define MM_QUERYITEM 0x0182      /* mp1 (id, fIncludeSubmenus), mp2 PMENUITEM -> BOOL */
#define MM_SETITEM 0x0183        /* mp1 (0, fIncludeSubmenus), mp2 PMENUITEM -> BOOL */
#define MM_QUERYITEMCOUNT 0x0184 /* -> count */
#define MM_STARTMENUMODE 0x0185
#define MM_ENDMENUMODE 0x0186
#define MM_REMOVEITEM 0x0188          /* like MM_DELETEITEM, but a submenu is kept */
#define MM_SELECTITEM 0x0189          /* mp1 (id, fIncludeSubmenus) -> BOOL */
#define MM_QUERYSELITEMID 0x018A      /* -> id of the highlighted item or MIT_NONE */
#define MM_QUERYITEMTEXT 0x018B       /* mp1 (id, cchMax), mp2 buffer -> length */
#define MM_QUERYITEMTEXTLENGTH 0x018C /* mp1 id -> length */
#define MM_SETITEMHANDLE 0x018D       /* mp1 id, mp2 handle -> BOOL */
#define MM_SETITEMTEXT 0x018E         /* mp1 id, mp2 text -> BOOL */
#define MM_ITEMPOSITIONFROMID 0x018F  /* mp1 (id, fIncludeSubmenus) -> position or MIT_NONE */
#define MM_ITEMIDFROMPOSITION 0x0190  /* mp1 position -> id or MIT_ERROR */
#define MM_QUERYITEMATTR 0x0191 /* mp1 (id, fIncludeSubmenus), mp2 mask -> attributes & mask */
#define MM_SETITEMATTR 0x0192   /* mp1 (id, fIncludeSubmenus), mp2 (mask, data) -> BOOL */
#define MM_QUERYITEMRECT 0x0194 /* mp1 (id, fIncludeSubmenus), mp2 PRECTL -> BOOL */

/* ---- Item styles ---- */
#define MIS_TEXT 0x0001
#define MIS_BITMAP 0x0002
#define MIS_SEPARATOR 0x0004
#define MIS_OWNERDRAW 0x0008
#define MIS_SUBMENU 0x0010
#define MIS_BREAK 0x0400

/* ---- Item attributes ---- */
#define MIA_NODISMISS 0x0020
#define MIA_FRAMED 0x1000
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000
#define MIA_HILITED 0x8000

/* ---- Positions and errors ---- */
#define MIT_END (-1)
#define MIT_NONE (-1)
#define MIT_ERROR (-1)
#define MIT_MEMERROR (-1)

/* WM_COMMAND mp2 low word: where the command came from. */
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

/* One item. hItem is pointer-sized: an owner-drawn item may carry a pointer. */
typedef struct _MENUITEM {
    SHORT iPosition;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    HWND hwndSubMenu;
    uintptr_t hItem;
} MENUITEM, *PMENUITEM;

/* WM_MEASUREITEM and WM_DRAWITEM go to the menu's owner with mp1 = the menu
   window's id and mp2 = POWNERITEM.
   WM_MEASUREITEM: set rclItem's width and height (xLeft and yBottom 0); the
   result's low 16 bits are the height.
   WM_DRAWITEM: draw the item in rclItem of hwnd; fsAttribute holds the
   attributes to show, fsAttributeOld those the item was last drawn with.
   Return TRUE when drawn. Whatever attribute (MIA_HILITED, MIA_CHECKED,
   MIA_DISABLED, MIA_FRAMED) is then set in fsAttribute but not in
   fsAttributeOld is added by the menu itself: an owner that draws them all
   clears them in both fields. fsState/fsStateOld carry the same values. */
typedef struct _OWNERITEM {
    HWND hwnd; /* the menu window */
    HPS hps;   /* a presentation space on it; WinGetPS(hwnd) works as well */
    ULONG fsState;
    ULONG fsAttribute;
    ULONG fsStateOld;
    ULONG fsAttributeOld;
    RECTL rclItem;
    LONG idItem;
    uintptr_t hItem;
} OWNERITEM, *POWNERITEM;

/* ---- Menu templates (resource type RT_MENU) ----
   A template is a flat table of items in display order. Level 0 items form
   the menu; an item of level n + 1 belongs to the submenu of the nearest
   preceding item of level n, which must have MIS_SUBMENU. Texts are in
   usCodepage (0: the process codepage); separators have no text. The
   resource's bytes are one MENUTEMPLATE (cb = sizeof(MENUTEMPLATE)); the
   table and texts must outlive the program. */
typedef struct _MTITEM {
    USHORT usLevel;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    PCSZ pszText;
} MTITEM, *PMTITEM;

typedef struct _MENUTEMPLATE {
    ULONG cb;
    USHORT usCodepage;
    USHORT cItems;
    const MTITEM* aItems;
} MENUTEMPLATE, *PMENUTEMPLATE;

/* ---- Popup menus ---- */
#define PU_POSITIONONITEM 0x0001 /* the item idItem lies under (x, y) */
#define PU_HCONSTRAIN 0x0002     /* kept inside the screen horizontally */
#define PU_VCONSTRAIN 0x0004     /* kept inside the screen vertically */
#define PU_NONE 0x0000
#define PU_MOUSEBUTTON1DOWN 0x0008 /* that button is down as the menu opens */
#define PU_MOUSEBUTTON2DOWN 0x0010
#define PU_MOUSEBUTTON3DOWN 0x0018
#define PU_SELECTITEM 0x0020   /* idItem starts highlighted */
#define PU_MOUSEBUTTON1 0x0040 /* buttons that select */
#define PU_MOUSEBUTTON2 0x0080
#define PU_MOUSEBUTTON3 0x0100
#define PU_KEYBOARD 0x0200

PM_EXTERN_C_BEGIN

/* Builds a menu from template idMenu. The menu and its submenus are hidden
   top-level windows owned by hwndFrame (destroyed with it); the menu's window
   id is idMenu. NULLHANDLE when the template is missing or malformed. */
HWND APIENTRY WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
/* Builds a menu from a template in memory. */
HWND APIENTRY WinCreateMenu(HWND hwndParent, const void* lpmt);

/* Shows the menu at (x, y) of hwndParent and tracks it until an item is
   chosen (WM_COMMAND is posted to hwndOwner) or the menu is dismissed (a
   click outside, Esc). Timers and other messages go on meanwhile. FALSE when
   the menu could not be shown. */
BOOL APIENTRY WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y,
                           LONG idItem, ULONG fs);

PM_EXTERN_C_END

#endif /* PM_MENU_H */
