/* The localised popup menu: texts, the language items with their check mark,
   and the owner-drawn items. */
#ifndef L10N_MENU_H
#define L10N_MENU_H

#include <pm/win.h>

/* Localises the whole menu and marks the current language; null does nothing. */
void menuLocalise(HWND hmenu);

/* WM_MEASUREITEM / WM_DRAWITEM for the owner item in mp2; *pfHandled tells
   whether the result is to be returned. */
MRESULT menuOwnerItem(ULONG msg, MPARAM mp2, PBOOL pfHandled);

#endif /* L10N_MENU_H */
