// The string table: every user-visible text by id, from the current
// language, else the English file, else the built-in English text.
#pragma once

#include <pm/base.h>

typedef LONG StringId;
enum {
    STR_MENU_OPTION = 0,
    STR_MENU_LANGUAGE = 1,
    STR_MENU_ABOUT = 2,
    STR_MENU_EXIT = 3,
    STR_SET_TITLE = 4,
    STR_SET_MSG = 5,
    STR_SET_SND = 6,
    STR_SET_POS = 7,
    STR_BTN_OK = 8,
    STR_BTN_CANCEL = 9,
    STR_ABOUT_TITLE = 10,
    STR_ABOUT_TEXT = 11,
    STR_ERR_BITMAPS = 12,
    STR_ERR_WINDOWS = 13,
    STR_B_NADE = 14,
    STR_B_FUNI = 15,
    STR_B_PSYU = 16,
    STR_B_NADE1 = 17,
    STR_B_NADE2 = 18,
    STR_B_NADE3 = 19,
    STR_B_NADE4 = 20,
    STR_B_FUNI1 = 21,
    STR_B_FUNI2 = 22,
    STR_B_FUNI3 = 23,
    STR_B_FUNI4 = 24,
    STR_ERR_SAVE = 25,
    STRING_COUNT = 26
};

#define TEXT_CACHE_SLOT 400 // bytes per codepage text, NUL included

extern const char* const stringKeys[STRING_COUNT];
extern const char* const stringDefaults[STRING_COUNT];

// UTF-8 text of id, never null; len (optional) gets its byte length.
const char* langText(StringId id, LONG* len);
// Empties the cache of texts converted to the process codepage (langTextCp).
void langTextCacheClear(void);

// NUL-terminated text of id in the process codepage, cached per id.
const char* langTextCp(StringId id);

// Value of an upper-case key in the current language, else in the English
// file; null when neither has it (len then untouched).
const char* langLookup(const char* key, LONG* len);

// UTF-8 text of a popup-menu command id, or null.
const char* menuItemText(ULONG cmd, LONG* len);

// Name of the current language, "en" when none is current.
const char* langCurrentName(void);

LONG langGetCount(void);
