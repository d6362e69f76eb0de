/*
 * Scans the command words into two flags, which start as full redraw and normal priority;
 * unmatched or null words change nothing.
 */
#include "app/words.h"

LONG fullRedraw = 1;
LONG idlePriority = 0;

// Only word is folded, so lower must be in small letters already. "ful" fails against "full" at
// its NUL.
static bool sameWord(const char* word, const char* lower) {
    for (;; word++, lower++) {
        char c = *word;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *lower) return false;
        if (!c) return true;
    }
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
    }
}
