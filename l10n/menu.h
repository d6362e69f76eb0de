// The localised popup menu: texts, the language items with their check mark,
// and the owner-drawn items.
#pragma once

#include <pm/menu.h>
#include <pm/win.h>

// TRUE once the Language submenu holds one item per loaded language.
extern BOOL languageMenuBuilt;
// The submenu to be built again at the next popup (its menu is gone).
void languageMenuReset(void);

// Localises the whole menu and marks the current language; a null menu or
// no languages leave it as loaded.
void menuLocalise(HWND hmenu);

// Replaces the Language submenu's placeholder with the loaded languages.
void menuBuildLanguages(HWND hmenu);

// Sets the texts of one menu level and its submenus: plain text where the
// process codepage shows it, otherwise an owner-drawn item with UTF-8 text.
void menuLocaliseItems(HWND hmenu);

// WM_MEASUREITEM / WM_DRAWITEM for the owner item in mp2; *pfHandled tells
// whether the result is to be returned.
MRESULT menuOwnerItem(ULONG msg, MPARAM mp2, PBOOL pfHandled);
