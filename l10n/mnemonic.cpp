// Reading and removing the '~' mnemonic markers.
#include "l10n/mnemonic.h"

#include "text/utf8.h"

#include <cstring>

// Copies byte by byte, so a marked multi-byte character needs no special copying; just its offset
// and length are noted. "E~xit" gives text "Exit", length 4, mnemonicPos 1 and mnemonicLen 1. A
// null text gives an empty label.
void menuParseLabel(const char* text, MenuLabel* label) {
    if (!label) return;
    LONG n = 0;
    label->mnemonicPos = -1;
    label->mnemonicLen = 0;
    if (text) {
        LONG rest = static_cast<LONG>(std::strlen(text));
        for (LONG i = 0; i < rest; i++) {
            if (text[i] == '~' && i + 1 < rest && label->mnemonicPos < 0) {
                LONG used = 0;
                utf8Decode(text + i + 1, rest - i - 1, &used);
                // A marked character that would be cut off is not underlined:
                // the underline would measure bytes the label does not hold.
                if (n + used <= MENU_LABEL_MAX) {
                    label->mnemonicPos = n;
                    label->mnemonicLen = used;
                }
                // Skips the marker alone; the following rounds copy the character itself. A '~' in
                // the last byte does not get here and is kept as text.
                continue;
            }
            if (n < MENU_LABEL_MAX) label->text[n++] = text[i];
        }
    }
    label->text[n] = '\0';
    label->length = n;
}

LONG stripMnemonics(const char* src, LONG srcLen, char* dst, LONG dstSize) {
    if (!dst || dstSize <= 0) return 0;
    LONG n = 0;
    if (src && srcLen > 0) {
        LONG i = 0;
        while (n < dstSize - 4 && i < srcLen) {
            // "Open(~O)" becomes "Open". The test on i + 3 keeps the look-ahead inside srcLen, as
            // src need not be NUL-terminated.
            if (src[i] == '(' && i + 3 < srcLen && src[i + 1] == '~' && src[i + 3] == ')') {
                i += 4;
            } else if (src[i] == '~') {
                i++;
            } else {
                dst[n++] = src[i++];
            }
        }
    }
    dst[n] = '\0';
    return n;
}
