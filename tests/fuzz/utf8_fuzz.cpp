// The UTF-8 routines on arbitrary bytes: repair, decoding, clipping, UTF-16
// and the process codepage. The first byte picks the codepage and a clip
// length; the rest is the text.
#include "fuzz_check.h"

#include "text/utf8.h"

#include <pm/dos.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Strict decoding, written apart from the routines under test.
bool strictNext(const std::string& s, size_t& i, ULONG& cp) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t n = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || n > s.size() - i) return false;
    ULONG v = n == 1 ? c : c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; k++) {
        if ((b(i + k) & 0xC0) != 0x80) return false;
        v = v << 6 | (b(i + k) & 0x3F);
    }
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
        (v >= 0xD800 && v <= 0xDFFF))
        return false;
    i += n;
    cp = v;
    return true;
}

std::vector<ULONG> strictDecode(const std::string& s) {
    std::vector<ULONG> out;
    for (size_t i = 0; i < s.size();) {
        ULONG cp = 0;
        FUZZ_CHECK(strictNext(s, i, cp));
        out.push_back(cp);
    }
    return out;
}

void useCodepage(ULONG cp) {
    static ULONG current = 0;
    if (cp == current) return;
    uconvTerm();
    pmDosSetProcessCp(cp);
    uconvInit();
    current = cp;
}

std::string toCp(const std::string& s, LONG room) {
    std::string dst(static_cast<size_t>(room) + 16, '\x5A');
    LONG n = utf8ToCp(s.data(), static_cast<LONG>(s.size()), dst.data(), room);
    FUZZ_CHECK(n >= 0 && n < room);
    FUZZ_CHECK(dst[static_cast<size_t>(n)] == '\0');
    for (size_t k = static_cast<size_t>(room); k < dst.size(); k++)
        FUZZ_CHECK(dst[k] == '\x5A');
    return dst.substr(0, static_cast<size_t>(n));
}

} // namespace

int fuzzUtf8(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    static const ULONG codepages[] = {850, 437, 1252, 932, 936, 949, 950, 1208};
    useCodepage(codepages[data[0] % 8]);
    LONG clip = data[0] >> 3;
    std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    LONG n = static_cast<LONG>(raw.size());

    // Repair: valid text, at most three bytes per input byte, valid text unchanged.
    std::vector<char> buf(3 * raw.size() + 1, '\0');
    std::memcpy(buf.data(), raw.data(), raw.size());
    LONG len = utf8Sanitize(buf.data(), n);
    FUZZ_CHECK(len >= 0 && len <= 3 * n && buf[static_cast<size_t>(len)] == '\0');
    std::string text(buf.data(), static_cast<size_t>(len));
    std::vector<ULONG> cps = strictDecode(text);
    bool wasValid = true;
    for (size_t i = 0; i < raw.size() && wasValid;) {
        ULONG cp;
        wasValid = strictNext(raw, i, cp);
    }
    if (wasValid) FUZZ_CHECK(text == raw);
    std::vector<char> again(3 * text.size() + 1, '\0');
    std::memcpy(again.data(), text.data(), text.size());
    FUZZ_CHECK(utf8Sanitize(again.data(), len) == len);
    FUZZ_CHECK(std::memcmp(again.data(), text.data(), text.size()) == 0);

    // Decoding raw bytes always moves forward and stays in bounds.
    for (LONG i = 0; i < n;) {
        LONG used = -1;
        ULONG cp = utf8Decode(raw.data() + i, n - i, &used);
        FUZZ_CHECK(used >= 1 && used <= 4 && used <= n - i);
        FUZZ_CHECK(used <= utf8CharLen(static_cast<UCHAR>(raw[static_cast<size_t>(i)])));
        LONG valid = utf8ValidLen(raw.data(), i, n);
        if (valid > 0) FUZZ_CHECK(used == valid);
        (void)cp;
        i += used;
    }
    // Decoding repaired text gives what the strict decoder gives.
    size_t k = 0;
    for (LONG i = 0; i < len; k++) {
        LONG used = 0;
        ULONG cp = utf8Decode(text.data() + i, len - i, &used);
        FUZZ_CHECK(k < cps.size() && cp == cps[k]);
        FUZZ_CHECK(used == utf8ValidLen(text.data(), i, len));
        i += used;
    }
    FUZZ_CHECK(k == cps.size());

    // Clipping ends on a character boundary, never past n, and keeps at least one character.
    LONG cut = utf8ClipLen(text.data(), len, clip);
    if (len == 0 || clip == 0) {
        FUZZ_CHECK(cut == 0);
    } else {
        FUZZ_CHECK(cut >= 1 && cut <= len);
        LONG first = utf8ValidLen(text.data(), 0, len);
        FUZZ_CHECK(cut <= clip || cut == first);
        FUZZ_CHECK(cut == len ||
                   (static_cast<unsigned char>(text[static_cast<size_t>(cut)]) & 0xC0) != 0x80);
        if (cut < len && cut < clip) { // the next character would not have fitted
            FUZZ_CHECK(cut + utf8ValidLen(text.data(), cut, len) > clip);
        }
    }
    LONG rawCut = utf8ClipLen(raw.data(), n, clip);
    FUZZ_CHECK(rawCut >= 0 && rawCut <= n && (rawCut > 0) == (n > 0 && clip > 0));

    // UTF-16: the units decode back to the same characters, nothing written past the room.
    for (LONG room : {LONG(1), LONG(2), LONG(3), static_cast<LONG>(2 * cps.size() + 2)}) {
        std::vector<USHORT> units(static_cast<size_t>(room) + 4, 0xBEEF);
        LONG got = utf8ToUtf16(text.data(), len, units.data(), room);
        FUZZ_CHECK(got >= 0 && got <= room);
        for (size_t u = static_cast<size_t>(room); u < units.size(); u++)
            FUZZ_CHECK(units[u] == 0xBEEF);
        std::vector<ULONG> back;
        for (LONG u = 0; u < got; u++) {
            ULONG w = units[static_cast<size_t>(u)];
            if (w >= 0xD800 && w <= 0xDBFF) {
                FUZZ_CHECK(u + 1 < got);
                ULONG lo = units[static_cast<size_t>(++u)];
                FUZZ_CHECK(lo >= 0xDC00 && lo <= 0xDFFF);
                w = 0x10000 + ((w - 0xD800) << 10) + (lo - 0xDC00);
            } else {
                FUZZ_CHECK(!(w >= 0xDC00 && w <= 0xDFFF));
            }
            back.push_back(w);
        }
        FUZZ_CHECK(back.size() <= cps.size());
        FUZZ_CHECK(std::equal(back.begin(), back.end(), cps.begin()));
        if (room == static_cast<LONG>(2 * cps.size() + 2)) FUZZ_CHECK(back.size() == cps.size());
    }
    std::vector<USHORT> rawUnits(raw.size() * 2 + 2);
    FUZZ_CHECK(utf8ToUtf16(raw.data(), n, rawUnits.data(), static_cast<LONG>(rawUnits.size())) <=
               static_cast<LONG>(rawUnits.size()));

    // The codepage: character by character, the same as the whole text; a
    // text that fits shows no "?" it did not have.
    LONG big = 4 * len + 8;
    std::string whole = toCp(text, big);
    std::string pieces;
    size_t at = 0;
    bool fits = true;
    for (ULONG cp : cps) {
        LONG used = utf8ValidLen(text.data(), static_cast<LONG>(at), len);
        std::string one = toCp(text.substr(at, static_cast<size_t>(used)), 16);
        FUZZ_CHECK(!one.empty() && one.size() <= 4);
        if (cp != '?' && one == "?") fits = false;
        pieces += one;
        at += static_cast<size_t>(used);
    }
    FUZZ_CHECK(pieces == whole);
    FUZZ_CHECK(utf8FitsCp(text.data(), len) == (fits ? TRUE : FALSE));
    for (LONG room : {LONG(1), LONG(2), LONG(5)}) // a small room cuts, never overflows
        toCp(text, room);
    toCp(raw, 64);
    return 0;
}
