// Pure UTF-8 routines: no state, no allocation except in utf8Sanitize.
#include "text/utf8.h"

#include <cstdlib>
#include <cstring>
#include <limits>

// Judges the lead byte alone, so C0, C1 and F5 to F7 still announce a length here; utf8ValidLen is
// where they are refused.
LONG utf8CharLen(UCHAR lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return 1;
}

static int isContinuation(UCHAR b) {
    return b >= 0x80 && b <= 0xBF;
}

ULONG utf8Decode(const char* text, LONG len, LONG* used) {
    LONG dummy;
    if (!used) used = &dummy;
    if (!text || len <= 0) {
        *used = 0;
        return 0;
    }
    const UCHAR* s = (const UCHAR*)text;
    LONG announced = utf8CharLen(s[0]);
    LONG count = announced < len ? announced : len;
    if (announced == 1) {
        *used = 1;
        return s[0] < 0x80 ? s[0] : 0xFFFD;
    }
    // Keeps the payload bits of the lead: for three announced bytes the mask is 0xFF >> 4 = 0x0F.
    // Each continuation byte then adds six bits.
    ULONG value = s[0] & (0xFF >> (announced + 1));
    for (LONG i = 1; i < count; ++i) {
        if (!isContinuation(s[i])) {
            *used = i;
            // The offending byte is not consumed, so the next call starts on it: E2 41 gives
            // U+FFFD with *used 1, then "A".
            return 0xFFFD;
        }
        value = (value << 6) | (s[i] & 0x3F);
    }
    *used = count;
    // A sequence cut short by the end of the text is not a character.
    if (count < announced) return 0xFFFD;
    return value;
}

LONG utf8ClipLen(const char* text, LONG len, LONG n) {
    if (!text || len <= 0 || n <= 0) return 0;
    if (n >= len) return len;
    const UCHAR* s = (const UCHAR*)text;
    LONG k = n;
    // s[n] is readable because n < len here. Backs up until the cut falls before a
    // non-continuation byte: for 61 E2 82 AC and n = 3, k goes from 3 to 1.
    while (k > 0 && isContinuation(s[k]))
        --k;
    // The first character is longer than n. Taking it whole may exceed n, but a caller looping
    // over chunks always advances.
    if (k == 0) k = utf8CharLen(s[0]);
    return k < len ? k : len;
}

LONG utf8ValidLen(const char* text, LONG pos, LONG len) {
    if (!text || pos < 0 || pos >= len) return 0;
    const UCHAR* s = (const UCHAR*)text + pos;
    UCHAR b = s[0];
    if (b < 0x80) return 1;
    // C0 and C1 could only start overlong forms, and F5 upward lies past U+10FFFF.
    if (b < 0xC2 || b > 0xF4) return 0;
    LONG count = utf8CharLen(b);
    if (count > len - pos) return 0;
    ULONG value = b & (0xFF >> (count + 1));
    for (LONG i = 1; i < count; ++i) {
        if (!isContinuation(s[i])) return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80. Two-byte ones need no test, since C2 already
    // starts at 0x80.
    if (count == 3 && value < 0x800) return 0;
    if (count == 4 && (value < 0x10000 || value > 0x10FFFF)) return 0;
    if (value >= 0xD800 && value <= 0xDFFF) return 0;
    return count;
}

LONG utf8Sanitize(char* buf, LONG len) {
    if (!buf) return 0;
    if (len <= 0) {
        buf[0] = '\0';
        return 0;
    }
    char* work = NULL;
    // Each byte may grow to three; the written count must stay a LONG.
    if (len <= (std::numeric_limits<LONG>::max() - 4) / 3) work = (char*)malloc((size_t)len * 3 + 4);
    if (!work) {
        buf[len] = '\0';
        return len;
    }
    LONG in = 0;
    LONG out = 0;
    while (in < len) {
        LONG n = utf8ValidLen(buf, in, len);
        if (n > 0) {
            memcpy(work + out, buf + in, (size_t)n);
            out += n;
            in += n;
        } else {
            // U+FFFD in UTF-8. Only one input byte is skipped, so a cut-short E2 82 yields two
            // replacements.
            work[out++] = (char)0xEF;
            work[out++] = (char)0xBF;
            work[out++] = (char)0xBD;
            in += 1;
        }
    }
    work[out] = '\0';
    memcpy(buf, work, (size_t)out + 1);
    free(work);
    return out;
}

LONG utf8ToUtf16(const char* src, LONG srcLen, USHORT* dst, LONG dstUnits) {
    if (!src || !dst || srcLen <= 0 || dstUnits <= 0) return 0;
    LONG i = 0;
    LONG o = 0;
    // Stopping one unit early leaves room for a whole surrogate pair.
    while (o < dstUnits - 1) {
        LONG used;
        ULONG v = utf8Decode(src + i, srcLen - i, &used);
        i += used > 0 ? used : 1;
        // Past U+10FFFF a pair would name some other, valid character.
        if (v > 0x10FFFF) v = 0xFFFD;
        if (v < 0x10000) {
            dst[o++] = (USHORT)v;
        } else {
            // For U+1F600, w is 0xF600: the high ten bits give D83D, the low ten DE00.
            ULONG w = v - 0x10000;
            dst[o++] = (USHORT)(0xD800 + ((w >> 10) & 0x3FF));
            dst[o++] = (USHORT)(0xDC00 + (w & 0x3FF));
        }
        if (i >= srcLen) break;
    }
    return o;
}
