// The popup menu in the current language: the language items, the texts,
// and the items that the system font cannot show, drawn here in Unicode.
#include "l10n/menu.h"

#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "l10n/strings.h"
#include "resources/ids.h"
#include "text/utf8.h"

BOOL languageMenuBuilt = FALSE;

void languageMenuReset(void) {
    languageMenuBuilt = FALSE;
}

void menuBuildLanguages(HWND hmenu) {
    MENUITEM mi = {};
    if (!WinSendMsg(hmenu, MM_QUERYITEM, MPFROM2SHORT(IDM_LANGUAGE, TRUE), MPFROMP(&mi))) return;
    HWND hwndSub = mi.hwndSubMenu;
    for (ULONG id = IDM_LANG_FIRST; id < IDM_LANG_FIRST + LANG_MAX; id++)
        WinSendMsg(hwndSub, MM_DELETEITEM, MPFROM2SHORT(id, FALSE), 0);
    for (LONG n = 0; n < langCount; n++) {
        MENUITEM item = {};
        item.iPosition = MIT_END;
        item.afStyle = MIS_TEXT;
        item.id = static_cast<USHORT>(IDM_LANG_FIRST + n);
        WinSendMsg(hwndSub, MM_INSERTITEM, MPFROMP(&item), MPFROMP(langTable[n].langEnglish));
    }
    languageMenuBuilt = TRUE;
}

void menuLocaliseItems(HWND hmenu) {
    SHORT count = SHORT1FROMMR(WinSendMsg(hmenu, MM_QUERYITEMCOUNT, 0, 0));
    for (SHORT pos = 0; pos < count; pos++) {
        USHORT id = SHORT1FROMMR(WinSendMsg(hmenu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(pos), 0));
        MENUITEM mi = {};
        if (!WinSendMsg(hmenu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&mi))) continue;
        if (mi.afStyle & MIS_SEPARATOR) continue;
        LONG len = 0;
        const char* text = menuItemText(id, &len);
        if (text) {
            if (utf8FitsCp(text, len)) {
                if (mi.afStyle & MIS_OWNERDRAW) {
                    mi.afStyle = static_cast<USHORT>((mi.afStyle & ~MIS_OWNERDRAW) | MIS_TEXT);
                    mi.hItem = 0;
                    WinSendMsg(hmenu, MM_SETITEM, MPFROM2SHORT(0, FALSE), MPFROMP(&mi));
                }
                char buf[300];
                utf8ToCp(text, len, buf, sizeof buf);
                WinSendMsg(hmenu, MM_SETITEMTEXT, MPFROMSHORT(id), MPFROMP(buf));
            } else {
                mi.afStyle = static_cast<USHORT>((mi.afStyle & ~MIS_TEXT) | MIS_OWNERDRAW);
                mi.hItem = reinterpret_cast<uintptr_t>(text);
                WinSendMsg(hmenu, MM_SETITEM, MPFROM2SHORT(0, FALSE), MPFROMP(&mi));
            }
        }
        if (mi.afStyle & MIS_SUBMENU) menuLocaliseItems(mi.hwndSubMenu);
    }
}

void menuLocalise(HWND hmenu) {
    if (!hmenu || langCount <= 0) return;
    if (!languageMenuBuilt) menuBuildLanguages(hmenu);
    menuLocaliseItems(hmenu);
    for (LONG n = 0; n < langCount; n++) {
        USHORT value = n == langCurrent ? MIA_CHECKED : 0;
        WinSendMsg(hmenu, MM_SETITEMATTR, MPFROM2SHORT(IDM_LANG_FIRST + n, TRUE),
                   MPFROM2SHORT(MIA_CHECKED, value));
    }
    // Whether each language's name fits the codepage was asked through the
    // converter (the names are in their own scripts); its conversion tables
    // hold 64 kB that the menu and a dialog after it can use.
    uconvRelease();
}
