// Decoding the byte strings the text calls receive.
#include "gpi/gpi_platform.h"

#include <pm/dos.h>

#include <iconv.h>

#include <algorithm>
#include <map>
#include <vector>

namespace pm {
namespace {

// iconv names for a codepage, the most specific first.
std::vector<const char*> iconvNames(ULONG cp) {
    // The order matters: converter() keeps the first name that opens, so the broader fallbacks
    // come last. An empty list means no converter is tried, and decodeCodepageText then reads the
    // bytes as Latin-1.
    switch (cp) {
    case 437:
        return {"IBM437", "CP437"};
    case 850:
        return {"IBM850", "CP850"};
    case 852:
        return {"IBM852", "CP852"};
    case 866:
        return {"IBM866", "CP866"};
    case 869:
        return {"IBM869", "CP869"};
    case 932:
    case 943:
        return {"IBM943", "CP932", "SHIFT_JIS"};
    case 936:
        return {"CP936", "GBK"};
    case 949:
        return {"CP949", "UHC", "EUC-KR"};
    case 950:
        return {"CP950", "BIG5"};
    case 1252:
        return {"CP1252"};
    case 1208:
        return {"UTF-8"};
    default:
        return {};
    }
}

// Codepages whose bytes below 0x80 are ASCII. Not the Japanese ones: some of
// their converters read 0x5C as the yen sign.
bool asciiBelow80(ULONG cp) {
    // A page answered false here still decodes correctly, only through iconv, so leaving one out
    // is harmless. Adding one that changes any byte below 0x80 would bypass its conversion.
    switch (cp) {
    case 437:
    case 850:
    case 852:
    case 866:
    case 869:
    case 1208:
    case 1252:
        return true;
    default:
        return false;
    }
}

// One open converter per codepage, kept for the life of the process.
struct Converters {
    std::map<ULONG, iconv_t> open;
    ~Converters() {
        // Failed opens are stored as iconv_t(-1) too, and those must not reach iconv_close.
        for (auto& [cp, cd] : open)
            if (cd != iconv_t(-1)) iconv_close(cd);
    }
};

// Looks the page up in the cache and opens it on first use. Failures are cached as well, so an
// unknown page is not tried again. The descriptor is shared and keeps state between calls, so
// users must reset it before converting.
iconv_t converter(ULONG cp) {
    static Converters converters;
    auto& open = converters.open;
    auto it = open.find(cp);
    if (it != open.end()) return it->second;
    iconv_t cd = iconv_t(-1);
    // Naming the byte order keeps iconv from writing a byte order mark, and fixes the layout that
    // decodeCodepageText reassembles.
    for (const char* name : iconvNames(cp))
        if ((cd = iconv_open("UTF-32LE", name)) != iconv_t(-1)) break;
    open[cp] = cd;
    return cd;
}

} // namespace

std::u32string decodeUtf16Text(const char* bytes, size_t count) {
    std::u32string out;
    auto unit = [&](size_t i) {
        // The uint8_t casts stop sign extension: bytes 3D D8 give 0xD83D. Reading bytewise also
        // lets the text start at an odd address.
        return char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    };
    size_t units = count / 2;
    for (size_t i = 0; i < units; ++i) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) < 0xE000) {
            // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            out += char32_t(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            // The low half is already used; without this step it would be read again as a lone
            // surrogate.
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            out += U'\uFFFD';
        } else {
            out += char32_t(u);
        }
    }
    if (count % 2) out += U'\uFFFD';
    return out;
}

std::u32string decodeUtf8Text(const char* bytes, size_t count) {
    std::u32string out;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes);
    size_t i = 0;
    while (i < count) {
        uint8_t b = s[i];
        if (b < 0x80) {
            out += char32_t(b);
            ++i;
            continue;
        }
        // n is the number of continuation bytes the lead byte promises; -1 marks a stray
        // continuation byte or a lead of 0xF8 and up.
        int n = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // Catches a sequence cut off by the end, so the loop below cannot read past it. With E2 82
        // left, n is 2 and count - i is 2, so each byte becomes its own U+FFFD.
        if (n < 0 || size_t(n) >= count - i) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t c = n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            if ((s[i + size_t(k)] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
            c = c << 6 | (s[i + size_t(k)] & 0x3F);
        }
        // The smallest value each length may encode, indexed by n. It rejects overlong forms: C0
        // 80 yields 0, below the 0x80 needed for two bytes.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += c;
        i += size_t(n) + 1;
    }
    return out;
}

std::u32string decodeCodepageText(ULONG codepage, const char* bytes, size_t count) {
    if (codepage == 0) {
        // 850 stands in when the query fails or returns less than one entry; got counts bytes, not
        // entries.
        ULONG cps[1] = {850}, got = 0;
        if (DosQueryCp(sizeof cps, cps, &got) == NO_ERROR && got >= sizeof(ULONG))
            codepage = cps[0];
    }
    if (codepage == 1200) return decodeUtf16Text(bytes, count);
    // ASCII in a codepage whose lower half is ASCII needs no converter: window
    // titles at start-up then load none (iconv's modules cost resident pages).
    if (asciiBelow80(codepage) &&
        std::all_of(bytes, bytes + count, [](char b) { return uint8_t(b) < 0x80; }))
        return std::u32string(bytes, bytes + count);
    std::u32string out;
    iconv_t cd = converter(codepage);
    if (cd == iconv_t(-1)) {
        for (size_t i = 0; i < count; ++i)
            out += char32_t(uint8_t(bytes[i]));
        return out;
    }
    // Drops any shift state the previous text left in the shared converter.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = count;
    std::vector<char32_t> buf(count + 4);
    while (inLeft > 0) {
        char* outp = reinterpret_cast<char*>(buf.data());
        size_t outLeft = buf.size() * sizeof(char32_t);
        size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
        size_t made = (buf.size() * sizeof(char32_t) - outLeft) / sizeof(char32_t);
        for (size_t k = 0; k < made; ++k) {
            // Builds the value from its bytes in little-endian order, so the result does not
            // depend on the host's byte order.
            const auto* b = reinterpret_cast<const uint8_t*>(&buf[k]);
            out += char32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
        }
        // iconv leaves in at the sequence it could not convert, and what came before it has
        // already been appended. Testing inLeft keeps the skip inside the text.
        if (r == size_t(-1) && inLeft > 0) {
            // An invalid or cut-off sequence: skip one byte and go on.
            out += U'\uFFFD';
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

} // namespace pm
