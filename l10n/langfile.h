// Language files: one UTF-8 file of KEY=value lines per language, found in
// the language directory, parsed into a table sorted by name.
#pragma once

#include <pm/base.h>

#define LANG_MAX 32        // entries in langTable
#define LANG_NAME_SIZE 24  // name: at most 23 bytes and NUL
#define LANG_PATH_SIZE 260 // directory, pattern and file path buffers
#define LANG_ENGLISH_SIZE 64
#define LANG_FONT_SIZE 256
#define LANG_FILE_MAX (1L << 20) // larger files are left out

typedef struct _LangPair {
    char* key;   // heap copy, ASCII letters upper-cased, NUL-terminated
    char* value; // heap, UTF-8, NUL-terminated
    LONG len;    // bytes in value
} LangPair;

typedef struct _LangEntry {
    char name[LANG_NAME_SIZE];
    char path[LANG_PATH_SIZE];
    LangPair* pairs; // file order
    LONG pairCount;
    char langEnglish[LANG_ENGLISH_SIZE];
    char font[LANG_FONT_SIZE];
    const char* langName; // the last LANG_NAME value inside pairs, or null
    LONG langNameLen;
} LangEntry;

extern LangEntry langTable[LANG_MAX];
extern LONG langCount;

// Loads every regular "*.txt" file of directory (which ends in '/' or '\')
// that holds at least one key into table, at most max of them, sorted by
// name; returns how many.
LONG langScan(const char* directory, LangEntry* table, LONG max);

// The same over several directories, in order: a file whose name an earlier
// directory already gave is passed over, so the first directory's files win.
// At most max entries in all, sorted together.
LONG langScanDirs(const char* const* directories, LONG count, LangEntry* table, LONG max);

// Reads the file at entry->path; name and path set, the rest zero.
BOOL langParseFile(LangEntry* entry);

// Appends one raw key/value: key upper-cased, value unescaped and repaired.
void langAddPair(LangEntry* entry, const char* key, LONG keyLen, const char* value, LONG valueLen);

// First value whose key equals key exactly; len left untouched when none.
const char* langEntryValue(const LangEntry* entry, const char* key, LONG* len);

// Frees every pair of count entries; langName is left dangling.
void langFreeEntries(LangEntry* entries, LONG count);
