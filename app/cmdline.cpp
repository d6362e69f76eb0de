// --help, --version, --autostart, and unknown words on standard error.
#include "app/cmdline.h"

#include "shared/paths.h"
#include "shared/places.h"
#include "shared/version.h"
#include "shared/words.h"
#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "text/utf8.h"

#include <pm/prf.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Text from a file or the user as it may go to a terminal: control
// characters (C0, DEL, C1) and broken UTF-8 become '?', and at most `max`
// bytes are written, never half a character.
void putSafe(FILE* f, const char* text, LONG len, LONG max) {
    LONG pos = 0;
    while (pos < len && pos < max) {
        // utf8ValidLen gives 0 for a broken sequence. That byte is then stepped over alone, so
        // reading picks up again at the next byte and each bad byte costs one '?'.
        LONG n = utf8ValidLen(text, pos, len);
        ULONG c = n > 0 ? utf8Decode(text + pos, n, nullptr) : 0xFFFD;
        if (n == 0) n = 1;
        // max counts bytes of the source text: with max 200, a three-byte character at 199 would
        // end at 202, so the text stops before it.
        if (pos + n > max) break;
        // 0xFFFD stands for broken input here, so a real U+FFFD in the text prints as '?' too.
        bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD;
        if (control)
            std::fputc('?', f);
        else
            std::fwrite(text + pos, 1, static_cast<size_t>(n), f);
        pos += n;
    }
}

// For NUL-terminated text; text must not be null, and output ends after 200 bytes.
void putSafe(FILE* f, const char* text) {
    putSafe(f, text, static_cast<LONG>(std::strlen(text)), 200);
}

// Loaded once for --help; the program ends right after.
LangEntry helpTable[LANG_MAX];

void printHelp() {
    std::printf("Usage: %s [WORD...]\n"
                "A small desktop mascot that sits on the title bar of the active window.\n"
                "\n"
                "Words (case does not matter):\n"
                "  idle                run at the lowest scheduling priority\n"
                "  full                redraw the whole picture on every step (the default)\n"
                "  part                redraw only the face for blinks and stroking\n"
                "  LANGUAGE            start in that language (one of those below)\n"
                "  --autostart on|off  start Perchkin when you log in, or no longer\n"
                "  --help              show this help\n"
                "  --version           show the version\n"
                "\n",
                appName);
    // placesLangCount must not exceed PLACES_LANG_MAX, or the loop below writes past dirs.
    const char* dirs[PLACES_LANG_MAX];
    for (LONG i = 0; i < placesLangCount; i++)
        dirs[i] = placesLangDirs[i];
    LONG count = langScanDirs(dirs, placesLangCount, helpTable, LANG_MAX);
    std::printf("Languages found:%s\n", count ? "" : " none (built-in English only)");
    for (LONG i = 0; i < count; i++) {
        const LangEntry& e = helpTable[i];
        std::printf("  ");
        putSafe(stdout, e.name);
        size_t nameLen = std::strlen(e.name);
        // Pads the name to eight bytes: "de" gets six spaces. A name of eight bytes or more still
        // gets one, so the two columns never touch.
        std::printf("%*s", nameLen < 8 ? static_cast<int>(8 - nameLen) : 1, "");
        putSafe(stdout, e.langEnglish);
        // The language's own name is added only where it differs from the English one. The lengths
        // are compared first, so memcmp runs only on equal lengths and reads past neither name.
        if (e.langName && (static_cast<size_t>(e.langNameLen) != std::strlen(e.langEnglish) ||
                           std::memcmp(e.langName, e.langEnglish, e.langNameLen) != 0)) {
            std::printf(" (");
            putSafe(stdout, e.langName, e.langNameLen, 60);
            std::printf(")");
        }
        std::printf("\n");
    }
    langFreeEntries(helpTable, count);

    std::printf("\nSettings: ");
    putSafe(stdout, profilePath[0] ? profilePath : "(none)");
    std::printf("\nLanguage folders:");
    for (LONG i = 0; i < placesLangCount; i++) {
        std::printf(" ");
        putSafe(stdout, placesLangDirs[i]);
    }
    std::printf("\n");
}

// Reserved by the desktop entry format's Exec key: a path holding any of
// these goes in double quotes.
bool execReserved(char c) {
    // strchr also matches the terminating NUL, so c must be a byte from before the end of the
    // path.
    return std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr;
}

int autostart(bool on) {
    // Room for the names after the folder, so none is ever cut.
    char folder[PLACES_PATH_SIZE], file[PLACES_PATH_SIZE + 32];
    // sizeof counts the NUL as well, 11 bytes in all, so the strcat below has room even when the
    // sum just equals the buffer's size.
    if (!placesConfigHome(folder, sizeof folder) ||
        std::strlen(folder) + sizeof "/autostart" > sizeof folder) {
        std::fprintf(stderr, "%s: no folder for the autostart entry: HOME is not set\n", appName);
        return 1;
    }
    std::strcat(folder, "/autostart");
    std::snprintf(file, sizeof file, "%s/perchkin.desktop", folder);
    if (!on) {
        // An entry that is already gone counts as success, so "off" can be given twice.
        if (unlink(file) != 0 && errno != ENOENT) {
            std::fprintf(stderr, "%s: cannot remove %s: %s\n", appName, file, std::strerror(errno));
            return 1;
        }
        std::printf("Perchkin will no longer start when you log in.\n");
        return 0;
    }

    char exec[3 * PLACES_PATH_SIZE];
    // This check comes before any text is built: it refuses control characters, so a line break in
    // the path cannot start a new line in the entry, under TryExec either.
    if (!placesRealExe[0] || !cmdlineExecValue(placesRealExe, exec, sizeof exec)) {
        std::fprintf(stderr, "%s: the executable's path cannot go in a desktop entry\n", appName);
        return 1;
    }
    // TryExec is a plain path, not a command line: it takes the string escape of backslashes but
    // neither quotes nor a doubled '%'.
    std::string tryExec;
    for (const char* p = placesRealExe; *p; p++)
        tryExec += *p == '\\' ? std::string("\\\\") : std::string(1, *p);
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Perchkin\n"
                        "Comment=A small desktop mascot on the active window's title bar\n"
                        "Icon=perchkin\n";
    entry += "TryExec=" + tryExec + "\n";
    entry += std::string("Exec=") + exec + "\n";
    entry += "Terminal=false\n";

    // A new file renamed over the old one: a session never reads half of it,
    // and a link or another user's file in its place is left alone.
    bool ok = placesMakeFolders(folder) &&
              pmPrfReplaceFile(file, entry.data(), static_cast<ULONG>(entry.size()));
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", appName, file, std::strerror(errno));
        return 1;
    }
    std::printf("Perchkin will start when you log in (%s).\n", file);
    return 0;
}

// Two or three letters, maybe a region after '_' or '-': what a mistyped
// language name looks like ("jp", "pt_BR", "zh-tw").
bool looksLikeLanguage(const char* w) {
    int letters = 0;
    // Setting bit 0x20 folds ASCII capitals onto small letters; the terminating NUL becomes a
    // space and ends the loop.
    while ((w[letters] | 0x20) >= 'a' && (w[letters] | 0x20) <= 'z')
        letters++;
    if (letters < 2 || letters > 3) return false;
    w += letters;
    if (!*w) return true;
    if (*w != '_' && *w != '-') return false;
    // The region is two to four letters or digits: "es-419" and "zh-Hant" pass, while "en_" has
    // none and "pt_BR.UTF-8" fails at the dot.
    int region = 0;
    for (w++; *w; w++, region++)
        if (!((*w | 0x20) >= 'a' && (*w | 0x20) <= 'z') && !(*w >= '0' && *w <= '9')) return false;
    return region >= 2 && region <= 4;
}

} // namespace

// Works in two passes: the first checks the whole path and finds out whether it needs quotes, the
// second builds the value. Quoting has to be known beforehand because it changes how '$', '`', '"'
// and the backslash are written. out is written only on success.
BOOL cmdlineExecValue(const char* path, char* out, ULONG cb) {
    if (!path || !out || cb == 0) return FALSE;
    LONG len = static_cast<LONG>(std::strlen(path));
    bool quote = false;
    for (LONG pos = 0; pos < len;) {
        LONG n = utf8ValidLen(path, pos, len);
        if (n == 0) return FALSE;
        unsigned char c = static_cast<unsigned char>(path[pos]);
        if (n == 1 && (c < 0x20 || c == 0x7F)) return FALSE;
        if (n == 1 && execReserved(static_cast<char>(c))) quote = true;
        pos += n;
    }
    // Quoting first ("\" before '"', '`', '$' and '\'), then the string
    // escape of every backslash, and '%' doubled as the field codes ask.
    std::string value = quote ? "\"" : "";
    for (const char* p = path; *p; p++) {
        // The quoting backslash is itself doubled by the string escape, so a$b becomes "a\\$b". A
        // backslash in the path gets two here and two from the next test, four in all. '%' alone
        // does not call for quotes: 50% becomes 50%%.
        if (quote && std::strchr("\"`$\\", *p)) value += "\\\\";
        if (*p == '\\')
            value += "\\\\";
        else if (*p == '%')
            value += "%%";
        else
            value += *p;
    }
    if (quote) value += '"';
    // The extra byte is the terminating NUL; a value that does not fit is refused, not cut.
    if (value.size() + 1 > cb) return FALSE;
    std::memcpy(out, value.c_str(), value.size() + 1);
    return TRUE;
}

// Relies on parseWords having set the flags and initPaths the name. The first match wins: with
// both --help and --version, only the help is printed.
int cmdlineAct(void) {
    if (showHelp) {
        printHelp();
        return 0;
    }
    if (showVersion) {
        std::printf("%s %s\n", appName, perchkinVersion);
        return 0;
    }
    // Has to come before the next test, which would take a bad value for "off" and remove the
    // entry.
    if (autostartWord == AUTOSTART_BAD) {
        std::fprintf(stderr, "%s: --autostart takes on or off\n", appName);
        return 1;
    }
    if (autostartWord != AUTOSTART_NONE) return autostart(autostartWord == AUTOSTART_ON);
    return CMDLINE_START;
}

void cmdlineWarnUnknown(int argc, const char* const* argv) {
    for (int i = 1; argv && i < argc; i++) {
        const char* word = argv[i];
        if (!word || wordKnown(argc, argv, i) || langIndexOf(word) >= 0) continue;
        std::fprintf(stderr, "%s: ", appName);
        // The guess only chooses the wording; either way the word gets one line and the loop goes
        // on.
        if (looksLikeLanguage(word)) {
            std::fprintf(stderr, "no language \"");
            putSafe(stderr, word);
            std::fprintf(stderr, "\" here; found:");
            for (LONG k = 0; k < langCount; k++) {
                std::fputc(' ', stderr);
                putSafe(stderr, langTable[k].name);
            }
            std::fprintf(stderr, "%s\n", langCount ? "" : " none");
        } else {
            std::fprintf(stderr, "unknown word \"");
            putSafe(stderr, word);
            std::fprintf(stderr, "\" passed over (%s --help lists the words)\n", appName);
        }
    }
}
