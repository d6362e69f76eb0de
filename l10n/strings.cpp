// Resolving string ids to UTF-8 and to cached process-codepage text.
#include "l10n/strings.h"

#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "resources/ids.h"
#include "text/utf8.h"

#include <cstring>

// Indexed by StringId, in step with stringDefaults: a new id needs its entry at the same place in
// both. Keys are upper-case because langAddPair upper-cases the keys of a file and langEntryValue
// compares exactly.
const char* const stringKeys[STRING_COUNT] = {
    "MENU_OPTION", "MENU_LANGUAGE", "MENU_ABOUT",  "MENU_EXIT",   "SET_TITLE",
    "SET_MSG",     "SET_SND",       "SET_POS",     "BTN_OK",      "BTN_CANCEL",
    "ABOUT_TITLE", "ABOUT_TEXT",    "ERR_BITMAPS", "ERR_WINDOWS", "B_NADE",
    "B_FUNI",      "B_PSYU",        "B_NADE1",     "B_NADE2",     "B_NADE3",
    "B_NADE4",     "B_FUNI1",       "B_FUNI2",     "B_FUNI3",     "B_FUNI4",
    "ERR_SAVE",
};

// The last resort of langText, which takes the length with strlen, so no entry may be null.
const char* const stringDefaults[STRING_COUNT] = {
    "~Options...",
    "~Language",
    "~About...",
    "E~xit",
    "Perchkin - options",
    "show messages",
    "use sounds",
    "sitting position",
    "OK",
    "Cancel",
    "Perchkin for X11, Version {version}",
    "Original character by Quillon\n  Artwork by the Perchkin developers",
    "failed to load Bitmaps",
    "failed to create Windows",
    "*nade*",
    "*funi*",
    "*psyuuuuuu-------*",
    "I'm so happy!",
    "More nade nade me!",
    "More, More nade nade me!",
    "More, More, More nade nade me!",
    "..Oh! what ?!..",
    "......",
    ".......",
    "........",
    "The settings could not be saved.",
};

namespace {

char textCache[STRING_COUNT][TEXT_CACHE_SLOT];
// The langGeneration each slot was filled under; a different one makes langTextCp convert again.
USHORT textCacheStamp[STRING_COUNT];

// The language items of the popup menu, one id per place in the table.
constexpr ULONG cmdLangLast = IDM_LANG_FIRST + LANG_MAX - 1;

// Turns an index into an entry or null, so langCurrent and langEnglishIndex may be out of range
// without harm to the lookups.
const LangEntry* loadedEntry(LONG index) {
    return (index >= 0 && index < langCount) ? &langTable[index] : nullptr;
}

} // namespace

// The slots are static and zeroed in place, so a pointer kept from langTextCp reads as an empty
// text afterwards.
void langTextCacheClear(void) {
    std::memset(textCache, 0, sizeof textCache);
    std::memset(textCacheStamp, 0, sizeof textCacheStamp);
}

// A key with an empty value counts as found, so "KEY=" in the current language hides the English
// text. The result points into the entry's pairs and is valid until langFreeEntries.
const char* langLookup(const char* key, LONG* len) {
    if (!key) return nullptr;
    if (const LangEntry* current = loadedEntry(langCurrent)) {
        if (const char* value = langEntryValue(current, key, len)) return value;
    }
    if (const LangEntry* english = loadedEntry(langEnglishIndex))
        return langEntryValue(english, key, len);
    return nullptr;
}

const char* langText(StringId id, LONG* len) {
    if (id < 0 || id >= STRING_COUNT) {
        if (len) *len = 0;
        return "";
    }
    if (const char* value = langLookup(stringKeys[id], len)) return value;
    if (len) *len = static_cast<LONG>(std::strlen(stringDefaults[id]));
    return stringDefaults[id];
}

const char* langTextCp(StringId id) {
    if (id < 0 || id >= STRING_COUNT) return "";
    if (static_cast<ULONG>(textCacheStamp[id]) == langGeneration) return textCache[id];

    LONG len = 0;
    const char* text = langText(id, &len);
    // When the current language is the English file, a second search would find the same text, so
    // it is skipped.
    if (!utf8FitsCp(text, len) && langEnglishIndex != langCurrent) {
        // English wording reads better than a row of question marks.
        if (const LangEntry* english = loadedEntry(langEnglishIndex)) {
            LONG englishLen = 0;
            if (const char* value = langEntryValue(english, stringKeys[id], &englishLen)) {
                text = value;
                len = englishLen;
            }
        }
    }
    utf8ToCp(text, len, textCache[id], TEXT_CACHE_SLOT);
    textCacheStamp[id] = static_cast<USHORT>(langGeneration);
    return textCache[id];
}

// IDM_LANG_FIRST + 3 gives the LANG_NAME of langTable[3], the same numbering that
// menuBuildLanguages uses for its items.
const char* menuItemText(ULONG cmd, LONG* len) {
    cmd &= 0xFFFF;
    if (cmd >= IDM_LANG_FIRST && cmd <= cmdLangLast) {
        const LangEntry* entry = loadedEntry(static_cast<LONG>(cmd - IDM_LANG_FIRST));
        // On null, menuLocaliseItems leaves the item's text alone, so a language without LANG_NAME
        // keeps the langEnglish text that menuBuildLanguages inserted.
        if (!entry || !entry->langName) return nullptr;
        if (len) *len = entry->langNameLen;
        return entry->langName;
    }
    switch (cmd) {
    case IDM_EXIT:
        return langText(STR_MENU_EXIT, len);
    case IDM_OPTIONS:
        return langText(STR_MENU_OPTION, len);
    case IDM_ABOUT:
        return langText(STR_MENU_ABOUT, len);
    case IDM_LANGUAGE:
        return langText(STR_MENU_LANGUAGE, len);
    default:
        return nullptr;
    }
}

// The bound is LANG_MAX, not langCount as in loadedEntry, because the name is read from the static
// table and needs no pairs.
const char* langCurrentName(void) {
    // Names outlive the pairs, so this still answers after shutdown.
    if (langCurrent >= 0 && langCurrent < LANG_MAX) return langTable[langCurrent].name;
    return "en";
}

LONG langGetCount(void) {
    return langCount;
}
