// Finding the language files in one or more directories and sorting them by name.
#include "l10n/langfile.h"
#include "text/ascii.h"

#include <pm/dos.h>

#include <cstring>

LangEntry langTable[LANG_MAX];
LONG langCount = 0;

namespace {

int compareNames(const char* a, const char* b) {
    return compareAsciiFolded(a, b);
}

// The language name of a found file: its first 23 bytes, cut at the last '.'.
void nameOf(const char* found, size_t foundLen, char* name) {
    size_t nameLen = foundLen < LANG_NAME_SIZE - 1 ? foundLen : LANG_NAME_SIZE - 1;
    std::memcpy(name, found, nameLen);
    name[nameLen] = '\0';
    if (char* dot = std::strrchr(name, '.')) *dot = '\0';
}

// Fills the entry for one found file; false when it is left out.
bool loadFound(LangEntry* entry, const char* directory, size_t dirLen, const char* found) {
    std::memset(entry, 0, sizeof *entry);
    size_t foundLen = strnlen(found, CCHMAXPATHCOMP);
    // A path that does not fit is refused rather than cut into another file's path.
    if (dirLen + foundLen >= LANG_PATH_SIZE) return false;

    nameOf(found, foundLen, entry->name);
    std::memcpy(entry->path, directory, dirLen);
    std::memcpy(entry->path + dirLen, found, foundLen);
    entry->path[dirLen + foundLen] = '\0';

    // A file without a single key is no language (a stray note, junk): it
    // must not take one of the few places from the real ones.
    if (langParseFile(entry) && entry->pairCount > 0) return true;
    langFreeEntries(entry, 1);
    return false;
}

// Whether one of the first `count` entries already has this name.
bool nameTaken(const LangEntry* table, LONG count, const char* found) {
    char name[LANG_NAME_SIZE];
    nameOf(found, strnlen(found, CCHMAXPATHCOMP), name);
    for (LONG i = 0; i < count; i++)
        if (compareNames(table[i].name, name) == 0) return true;
    return false;
}

// Loads the files of one directory after the `filled` entries in table,
// passing over names that an earlier directory gave (its files win); returns
// the new count.
LONG scanDirectory(const char* directory, LangEntry* table, LONG filled, LONG max) {
    size_t dirLen = strnlen(directory, LANG_PATH_SIZE);
    static const char wildcard[] = "*.txt";
    if (dirLen + sizeof wildcard > LANG_PATH_SIZE) return filled;
    char pattern[LANG_PATH_SIZE];
    std::memcpy(pattern, directory, dirLen);
    std::memcpy(pattern + dirLen, wildcard, sizeof wildcard);

    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 found;
    ULONG cFound = 1;
    APIRET rc =
        DosFindFirst(pattern, &hdir, FILE_NORMAL, &found, sizeof found, &cFound, FIL_STANDARD);
    if (rc != NO_ERROR) return filled;

    const LONG earlier = filled;
    while (cFound > 0) {
        if (filled < max && !nameTaken(table, earlier, found.achName) &&
            loadFound(&table[filled], directory, dirLen, found.achName))
            filled++;
        cFound = 1;
        if (DosFindNext(hdir, &found, sizeof found, &cFound) != NO_ERROR) break;
    }
    DosFindClose(hdir);
    return filled;
}

// Stable: an entry moves only before names that compare strictly greater.
void sortByName(LangEntry* table, LONG count) {
    for (LONG i = 1; i < count; i++) {
        LangEntry moving = table[i];
        LONG j = i;
        while (j > 0 && compareNames(table[j - 1].name, moving.name) > 0) {
            table[j] = table[j - 1];
            j--;
        }
        table[j] = moving;
    }
}

} // namespace

LONG langScanDirs(const char* const* directories, LONG count, LangEntry* table, LONG max) {
    if (!directories || !table || max <= 0) return 0;
    LONG filled = 0;
    for (LONG i = 0; i < count; i++)
        if (directories[i]) filled = scanDirectory(directories[i], table, filled, max);
    sortByName(table, filled);
    return filled;
}

LONG langScan(const char* directory, LangEntry* table, LONG max) {
    return langScanDirs(&directory, 1, table, max);
}
