/*
 * Matches command words, ASCII case ignored, and records them in global flags. parseWords writes
 * just the flags its words name, so a second parse keeps earlier settings unless wordsReset runs
 * first. wordKnown answers from its own list and touches no flag, so a new word has to be added to
 * both functions.
 */
#include "shared/words.h"
#include "text/ascii.h"

LONG fullRedraw = 1;
LONG idlePriority = 0;
LONG showHelp = 0;
LONG showVersion = 0;
LONG autostartWord = AUTOSTART_NONE;

void wordsReset(void) {
    fullRedraw = 1;
    idlePriority = 0;
    showHelp = 0;
    showVersion = 0;
    autostartWord = AUTOSTART_NONE;
}

static bool sameWord(const char* word, const char* lower) {
    return compareAsciiFolded(word, lower) == 0;
}

void parseWords(int argc, const char* const* argv) {
    for (int i = 1; i < argc && argv; i++) {
        const char* word = argv[i];
        if (!word) continue;
        if (sameWord(word, "idle"))
            idlePriority = 1;
        else if (sameWord(word, "full"))
            fullRedraw = 1;
        else if (sameWord(word, "part"))
            fullRedraw = 0;
        else if (sameWord(word, "--help") || sameWord(word, "-h"))
            showHelp = 1;
        else if (sameWord(word, "--version"))
            showVersion = 1;
        else if (sameWord(word, "--autostart")) {
            const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
            autostartWord = !value                   ? AUTOSTART_BAD
                            : sameWord(value, "on")  ? AUTOSTART_ON
                            : sameWord(value, "off") ? AUTOSTART_OFF
                                                     : AUTOSTART_BAD;
            // Steps over the value only when it was valid: "--autostart off idle" goes on at
            // "idle", while "--autostart --help" gives AUTOSTART_BAD and still sets showHelp.
            if (autostartWord != AUTOSTART_BAD) i++;
        }
    }
}

BOOL wordKnown(int argc, const char* const* argv, int i) {
    if (!argv || i < 1 || i >= argc || !argv[i]) return FALSE;
    const char* word = argv[i];
    static const char* const known[] = {"idle", "full",      "part",       "--help",
                                        "-h",   "--version", "--autostart"};
    for (const char* k : known)
        if (sameWord(word, k)) return TRUE;
    const char* before = argv[i - 1];
    // "on" and "off" count only right after "--autostart"; i > 1 keeps argv[0] from serving as
    // that word.
    return i > 1 && before && sameWord(before, "--autostart") &&
           (sameWord(word, "on") || sameWord(word, "off"));
}
