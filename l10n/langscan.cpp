// Finding the language files in a directory and sorting them by name.
#include "l10n/langfile.h"

#include <pm/dos.h>

#include <cstring>

LangEntry langTable[LANG_MAX];
LONG langCount = 0;

namespace {

int foldByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

int compareNames(const char* a, const char* b) {
    for (size_t i = 0;; i++) {
        int ca = foldByte(static_cast<unsigned char>(a[i]));
        int cb = foldByte(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

// Fills the entry for one found file; false when it is left out.
bool loadFound(LangEntry* entry, const char* directory, size_t dirLen, const char* found) {
    std::memset(entry, 0, sizeof *entry);
    size_t foundLen = strnlen(found, CCHMAXPATHCOMP);
    // A path that does not fit is refused rather than cut into another file's path.
    if (dirLen + foundLen >= LANG_PATH_SIZE) return false;

    size_t nameLen = foundLen < LANG_NAME_SIZE - 1 ? foundLen : LANG_NAME_SIZE - 1;
    std::memcpy(entry->name, found, nameLen);
    entry->name[nameLen] = '\0';
    if (char* dot = std::strrchr(entry->name, '.')) *dot = '\0';

    std::memcpy(entry->path, directory, dirLen);
    std::memcpy(entry->path + dirLen, found, foundLen);
    entry->path[dirLen + foundLen] = '\0';

    // A file without a single key is no language (a stray note, junk): it
    // must not take one of the few places from the real ones.
    if (langParseFile(entry) && entry->pairCount > 0) return true;
    langFreeEntries(entry, 1);
    return false;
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

LONG langScan(const char* directory, LangEntry* table, LONG max) {
    if (!directory || !table || max <= 0) return 0;
    size_t dirLen = strnlen(directory, LANG_PATH_SIZE);
    static const char wildcard[] = "*.txt";
    if (dirLen + sizeof wildcard > LANG_PATH_SIZE) return 0;
    char pattern[LANG_PATH_SIZE];
    std::memcpy(pattern, directory, dirLen);
    std::memcpy(pattern + dirLen, wildcard, sizeof wildcard);

    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 found;
    ULONG cFound = 1;
    APIRET rc =
        DosFindFirst(pattern, &hdir, FILE_NORMAL, &found, sizeof found, &cFound, FIL_STANDARD);
    if (rc != NO_ERROR) return 0;

    LONG filled = 0;
    while (cFound > 0) {
        if (filled < max && loadFound(&table[filled], directory, dirLen, found.achName)) filled++;
        cFound = 1;
        if (DosFindNext(hdir, &found, sizeof found, &cFound) != NO_ERROR) break;
    }
    DosFindClose(hdir);

    sortByName(table, filled);
    return filled;
}
