// Loading the languages at start-up, choosing the current one, switching.
#include "l10n/langchoice.h"

#include "l10n/langfile.h"
#include "text/ascii.h"
#include "text/utf8.h"
#include "text/unifont.h"

#include <pm/dos.h>
#include <pm/gpi.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

LONG langCurrent = -1;
LONG langEnglishIndex = -1;
ULONG langGeneration = 1;

namespace {

char langDirectory[LANG_PATH_SIZE];
// The directories given by langUseDirectories, in order of precedence.
char langDirectories[LANG_DIRS_MAX][LANG_PATH_SIZE];
LONG langDirectoryCount = 0;

struct CodepageLanguage {
    ULONG codepage;
    const char* name;
};

const CodepageLanguage codepageLanguages[] = {
    {855, "ru"}, {866, "ru"},    {869, "el"}, {932, "ja"},    {942, "ja"},
    {943, "ja"}, {936, "zh_CN"}, {949, "ko"}, {950, "zh_TW"},
};

bool sameName(const char* a, const char* b) {
    return compareAsciiFolded(a, b) == 0;
}

// The executable's directory followed by "lang/"; just "lang/" when the
// module name is unknown. False when the result would not fit.
bool findDirectory(char* dir) {
    dir[0] = '\0';
    PTIB ptib = nullptr;
    PPIB ppib = nullptr;
    if (DosGetInfoBlocks(&ptib, &ppib) == NO_ERROR && ppib &&
        DosQueryModuleName(ppib->pib_hmte, LANG_PATH_SIZE, dir) == NO_ERROR) {
        dir[LANG_PATH_SIZE - 1] = '\0';
        char* cut = dir;
        for (char* p = dir; *p; p++)
            if (*p == '/' || *p == '\\') cut = p + 1;
        *cut = '\0';
    } else {
        dir[0] = '\0';
    }
    static const char sub[] = "lang/";
    size_t len = std::strlen(dir);
    if (len + sizeof sub > LANG_PATH_SIZE) {
        dir[0] = '\0';
        return false;
    }
    std::memcpy(dir + len, sub, sizeof sub);
    return true;
}

} // namespace

LONG langIndexOf(const char* name) {
    if (!name || !*name) return -1;
    for (LONG i = 0; i < langCount; i++)
        if (sameName(langTable[i].name, name)) return i;
    return -1;
}

LONG langForLocale(void) {
    // The locale that chooses messages: LC_ALL, then LC_MESSAGES, then LANG.
    const char* locale = nullptr;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    if (!locale) return -1;
    // "ll_TT.codeset@modifier": the file for ll_TT if there is one, else ll.
    char name[LANG_NAME_SIZE];
    size_t len = std::strcspn(locale, ".@");
    if (len == 0 || len >= sizeof name) return -1;
    std::memcpy(name, locale, len);
    name[len] = '\0';
    if (sameName(name, "C") || sameName(name, "POSIX")) return -1;
    LONG index = langIndexOf(name);
    if (index >= 0) return index;
    name[std::strcspn(name, "_")] = '\0';
    return langIndexOf(name);
}

LONG langForCodepage(void) {
    const char* name = "en";
    ULONG cp = processCp();
    for (const CodepageLanguage& row : codepageLanguages)
        if (row.codepage == cp) name = row.name;
    LONG index = langIndexOf(name);
    return index >= 0 ? index : langEnglishIndex;
}

void langUseDirectories(const char* const* directories, LONG count) {
    langDirectoryCount = 0;
    for (LONG i = 0; directories && i < count && langDirectoryCount < LANG_DIRS_MAX; i++) {
        const char* dir = directories[i];
        if (!dir || std::strlen(dir) >= LANG_PATH_SIZE) continue;
        std::strcpy(langDirectories[langDirectoryCount++], dir);
    }
}

namespace {

// Loads the table and picks the language; the face is chosen now, or when
// text is first drawn if `later`.
void loadAndChoose(const char* const* directories, LONG count, const char* profileLang, int argc,
                   const char* const* argv, bool later) {
    if (langCount > 0) langFreeEntries(langTable, langCount);
    langCount = langScanDirs(directories, count, langTable, LANG_MAX);
    uniForgetLangFaces(); // they belonged to the previous table

    langEnglishIndex = -1;
    for (LONG i = 0; i < langCount; i++)
        if (sameName(langTable[i].name, "en")) langEnglishIndex = i;

    LONG choice = -1;
    for (int i = 1; argv && i < argc && choice < 0; i++)
        choice = langIndexOf(argv[i]);
    if (choice < 0) choice = langIndexOf(profileLang);
    if (choice < 0) choice = langForLocale();
    if (choice < 0) choice = langForCodepage();

    langGeneration++;
    langCurrent = choice;
    if (later)
        uniChooseFontLater();
    else
        uniChooseFont();
}

} // namespace

void langLoadDirs(const char* const* directories, LONG count, const char* profileLang, int argc,
                  const char* const* argv) {
    loadAndChoose(directories, count, profileLang, argc, argv, false);
}

void langLoad(const char* directory, const char* profileLang, int argc, const char* const* argv) {
    langLoadDirs(&directory, directory ? 1 : 0, profileLang, argc, argv);
}

BOOL langInit(HAB, const char* profileLang, int argc, const char* const* argv) {
    uconvInit();
    // Start-up draws no text: fonts wait until the first balloon, menu or dialog.
    if (langDirectoryCount > 0) {
        const char* dirs[LANG_DIRS_MAX];
        for (LONG i = 0; i < langDirectoryCount; i++)
            dirs[i] = langDirectories[i];
        loadAndChoose(dirs, langDirectoryCount, profileLang, argc, argv, true);
        return TRUE;
    }
    bool fits = findDirectory(langDirectory);
    const char* dir = fits ? langDirectory : nullptr;
    loadAndChoose(&dir, dir ? 1 : 0, profileLang, argc, argv, true);
    return TRUE;
}

void langSwitch(LONG index) {
    if (langCount <= 0) return;
    if (index < 0 || index >= langCount) index = langEnglishIndex >= 0 ? langEnglishIndex : 0;
    langGeneration++;
    langCurrent = index;
    // The faces of the language left are closed; the choice opens again
    // what the new one draws with, and that stays open for its texts.
    pmGpiReleaseFonts();
    uniChooseFont();
}

void langShutdown(void) {
    langFreeEntries(langTable, langCount);
    langCount = 0;
    uniTerm();
}
