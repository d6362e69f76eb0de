// Case folding of ASCII letters only: names, words and language codes are
// compared this way whatever the locale says.
#pragma once

inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares as strcmp does, ASCII letters folded.
inline int compareAsciiFolded(const char* a, const char* b) {
    for (;; a++, b++) {
        int ca = static_cast<unsigned char>(asciiLower(*a));
        int cb = static_cast<unsigned char>(asciiLower(*b));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}
