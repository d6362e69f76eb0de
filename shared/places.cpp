// Portable or installed, and where each thing lives then (see places.h).
#include "shared/places.h"

#include "shared/paths.h"
#include "l10n/langchoice.h"

#include <pm/dos.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifndef PERCHKIN_DATA_FROM_BIN
#define PERCHKIN_DATA_FROM_BIN "../share/perchkin"
#endif
#ifndef PERCHKIN_MODULES_FROM_BIN
#define PERCHKIN_MODULES_FROM_BIN "../lib/perchkin"
#endif

// Decides from what lies beside the executable whether the program runs portable or installed,
// then sets the profile path, the language folders and the module folder to match. placesInit asks
// the system for the executable's path and placesFor does the rest. initPaths has to run before
// that, because a portable run keeps the profilePath it filled while an installed one overwrites
// it. Paths are built by join, which leaves an empty string when the result is too long, and later
// steps test for that. A profile path that could not be built leaves its reason in
// placesProfileError for placesMakeProfileFolder.
BOOL placesInstalled = FALSE;
char placesRealExe[PLACES_PATH_SIZE];
char placesLangDirs[PLACES_LANG_MAX][PLACES_PATH_SIZE];
LONG placesLangCount = 0;
int placesProfileError = 0;

namespace {

char moduleDir[PLACES_PATH_SIZE];

// dst = a followed by b and c; false (dst empty) when that does not fit.
bool join(char* dst, size_t size, const char* a, const char* b, const char* c = "") {
    size_t la = std::strlen(a), lb = std::strlen(b), lc = std::strlen(c);
    // Equal is already too long because of the terminating zero: a buffer of 8 takes 7 characters.
    if (la + lb + lc >= size) {
        dst[0] = '\0';
        return false;
    }
    std::memmove(dst, a, la);
    std::memcpy(dst + la, b, lb);
    std::memcpy(dst + la + lb, c, lc + 1);
    return true;
}

bool isDirectory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool isThere(const char* path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link counts as there even when its target is
    // missing.
    return lstat(path, &st) == 0;
}

// An XDG base folder: the variable when it holds an absolute path, else
// $HOME followed by the fallback.
bool xdgHome(char* dst, size_t size, const char* variable, const char* fallback) {
    dst[0] = '\0';
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return join(dst, size, value, "");
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return false;
    return join(dst, size, home, fallback);
}

// prefix + relative, with ".." resolved when the folder is there.
void installedFolder(char* dst, size_t size, const char* binDir, const char* relative,
                     const char* tail) {
    char raw[PLACES_PATH_SIZE];
    if (!join(raw, sizeof raw, binDir, "/", relative)) {
        dst[0] = '\0';
        return;
    }
    char resolved[PATH_MAX];
    // realpath fails for a folder that does not exist, and the unresolved path is used then. From
    // /usr/bin, ../share/perchkin normally becomes /usr/share/perchkin, and the tail is added
    // after that.
    const char* base = realpath(raw, resolved) ? resolved : raw;
    join(dst, size, base, tail);
}

} // namespace

BOOL placesConfigHome(char* buf, ULONG cb) {
    return buf && cb > 0 && xdgHome(buf, cb, "XDG_CONFIG_HOME", "/.config");
}

void placesFor(const char* realExe) {
    placesInstalled = FALSE;
    placesLangCount = 0;
    placesProfileError = 0;
    moduleDir[0] = '\0';
    // A null or overlong path is treated as empty: it has no slash, so it ends in the portable
    // branch without a language folder.
    if (!realExe || !join(placesRealExe, sizeof placesRealExe, realExe, "")) realExe = "";

    // The executable's folder and its name without the extension.
    char dir[PLACES_PATH_SIZE] = "";
    const char* slash = std::strrchr(realExe, '/');
    if (slash) {
        // The slash itself is left out. For a program directly in the root, dir is empty and dir +
        // "/lang/" is still right.
        size_t len = static_cast<size_t>(slash - realExe);
        std::memcpy(dir, realExe, len);
        dir[len] = '\0';
    }
    char stem[PLACES_PATH_SIZE];
    join(stem, sizeof stem, slash ? slash + 1 : realExe, "");
    if (char* dot = std::strrchr(stem, '.'); dot && dot != stem) *dot = '\0';

    char besideLang[PLACES_PATH_SIZE], besideProfile[PLACES_PATH_SIZE], name[PLACES_PATH_SIZE];
    bool haveLang = slash && join(besideLang, sizeof besideLang, dir, "/lang/");
    // /opt/p/perch.bin is portable when /opt/p/lang is a folder or, failing that, when
    // /opt/p/perch.ini is there.
    bool portable = !slash || (haveLang && isDirectory(besideLang));
    if (!portable && join(name, sizeof name, "/", stem, ".ini") &&
        join(besideProfile, sizeof besideProfile, dir, name))
        portable = isThere(besideProfile);

    if (portable) {
        // Everything beside the executable, the profile where initPaths put it.
        if (haveLang) {
            // haveLang only says that the path fits; when the profile alone made the run portable,
            // this folder may not exist.
            std::strcpy(placesLangDirs[0], besideLang);
            placesLangCount = 1;
        }
        pmDosSetModuleDir(nullptr);
    } else {
        placesInstalled = TRUE;
        char home[PLACES_PATH_SIZE];
        if (!xdgHome(home, sizeof home, "XDG_CONFIG_HOME", "/.config")) {
            profilePath[0] = '\0';
            placesProfileError = ENOENT;
        } else if (!join(profilePath, APP_PATH_SIZE, home, "/perchkin/perchkin.ini")) {
            // join has already emptied profilePath here, so only the reason is left to record.
            placesProfileError = ENAMETOOLONG;
        }
        if (xdgHome(home, sizeof home, "XDG_DATA_HOME", "/.local/share") &&
            join(placesLangDirs[placesLangCount], PLACES_PATH_SIZE, home, "/perchkin/lang/"))
            placesLangCount++;
        // Written into the next free slot and counted only when it fits, so a user folder that
        // failed leaves no gap. PLACES_LANG_MAX must be at least 2.
        installedFolder(placesLangDirs[placesLangCount], PLACES_PATH_SIZE, dir,
                        PERCHKIN_DATA_FROM_BIN, "/lang/");
        if (placesLangDirs[placesLangCount][0]) placesLangCount++;
        installedFolder(moduleDir, sizeof moduleDir, dir, PERCHKIN_MODULES_FROM_BIN, "");
        pmDosSetModuleDir(moduleDir[0] ? moduleDir : nullptr);
    }
    const char* dirs[PLACES_LANG_MAX];
    for (LONG i = 0; i < placesLangCount; i++)
        dirs[i] = placesLangDirs[i];
    langUseDirectories(placesLangCount > 0 ? dirs : nullptr, placesLangCount);
}

// profilePath is not touched; only another initPaths brings back the path beside the executable.
void placesReset(void) {
    placesInstalled = FALSE;
    placesRealExe[0] = '\0';
    for (auto& dir : placesLangDirs)
        dir[0] = '\0';
    placesLangCount = 0;
    placesProfileError = 0;
    moduleDir[0] = '\0';
    pmDosSetModuleDir(nullptr);
    langUseDirectories(nullptr, 0);
}

void placesInit(void) {
    char exe[PLACES_PATH_SIZE] = "";
    PTIB ptib = nullptr;
    PPIB ppib = nullptr;
    if (DosGetInfoBlocks(&ptib, &ppib) != NO_ERROR || !ppib ||
        DosQueryModuleName(ppib->pib_hmte, sizeof exe, exe) != NO_ERROR)
        exe[0] = '\0';
    placesFor(exe);
}

BOOL placesMakeFolders(const char* folder) {
    char path[PLACES_PATH_SIZE];
    if (!folder || !*folder || !join(path, sizeof path, folder, "")) {
        errno = folder && *folder ? ENAMETOOLONG : ENOENT;
        return FALSE;
    }
    // Each missing folder from the top down; one that is there is left as it is.
    for (char* p = path + 1;; p++) {
        if (*p != '/' && *p != '\0') continue;
        // The path is cut at each slash for mkdir and then mended: "/a/b" makes "/a", then "/a/b".
        // Starting at path + 1 keeps the leading slash from giving an empty name.
        char kept = *p;
        *p = '\0';
        if (mkdir(path, 0700) != 0 && errno != EEXIST) return FALSE;
        *p = kept;
        if (!kept) break;
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the last part is checked
    // here.
    if (!isDirectory(path)) {
        errno = ENOTDIR;
        return FALSE;
    }
    return TRUE;
}

BOOL placesMakeProfileFolder(void) {
    if (!placesInstalled) return TRUE;
    if (!profilePath[0]) {
        errno = placesProfileError ? placesProfileError : ENOENT;
        return FALSE;
    }
    char folder[APP_PATH_SIZE];
    // The installed branch ends a non-empty profilePath in /perchkin/perchkin.ini, so there is a
    // slash to cut at.
    std::strcpy(folder, profilePath);
    *std::strrchr(folder, '/') = '\0';
    return placesMakeFolders(folder);
}
