// The UCONV module over iconv. Each character is converted by itself and then
// converted back: some converters (IBM932, IBM943) write 0x7F for characters
// they cannot map and report no error, so only the round trip tells a real
// mapping from a substitution.
//
// The module uses nothing of the C++ library: the program that loads it may
// carry its own copy of that, and a second copy here would cost its pages and
// memory for a table of a few converters.
#include <pm/uni.h>

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

// The converters handed out. A handle names its slot and the slot's
// generation, so a freed or made-up handle fails instead of reaching another
// converter.
struct Converter {
    iconv_t toCp = kNone;
    iconv_t fromCp = kNone;
    uint32_t generation = 0; // 0 while the slot is free
};
constexpr uint32_t kMaxConverters = 64;
Converter converters[kMaxConverters];

// Converters still open when the module is unloaded are closed with it.
__attribute__((destructor)) void closeAtUnload() {
    for (Converter& c : converters)
        if (c.generation != 0) {
            iconv_close(c.toCp);
            iconv_close(c.fromCp);
            c = Converter{};
        }
}
uint32_t nextGeneration = 1;

UconvObject handleOf(uint32_t index) {
    return UconvObject((converters[index].generation << 8) | (index + 1));
}

Converter* converterOf(UconvObject h) {
    uint32_t index = (h & 0xFF) - 1;
    if ((h & 0xFF) == 0 || index >= kMaxConverters) return nullptr;
    Converter& c = converters[index];
    return c.generation != 0 && c.generation == (h >> 8) ? &c : nullptr;
}

// iconv's names for a codeset called "IBM-<n>", most specific first.
constexpr int kMaxNames = 5;
constexpr size_t kNameSize = 72;
int iconvNames(const char* codeset, char (*names)[kNameSize]) {
    int count = 0;
    auto add = [&](const char* name) { std::snprintf(names[count++], kNameSize, "%s", name); };
    add(codeset);
    if (std::strncmp(codeset, "IBM-", 4) == 0) {
        const char* n = codeset + 4;
        if (std::strcmp(n, "936") == 0) add("CP936"), add("GBK");
        if (std::strcmp(n, "949") == 0) add("CP949"), add("UHC");
        if (std::strcmp(n, "950") == 0) add("CP950"), add("BIG5");
        if (std::strcmp(n, "1208") == 0) add("UTF-8");
        std::snprintf(names[count++], kNameSize, "IBM%s", n);
        std::snprintf(names[count++], kNameSize, "CP%s", n);
    }
    return count;
}

// One UCS-2 unit to codepage bytes; false if iconv cannot map it.
bool convertUnit(iconv_t cd, UniChar unit, char* out, size_t& produced) {
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char* pin = in;
    size_t inLeft = 2;
    char* pout = out;
    size_t outLeft = 16;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    // Flush any shift state back to the initial one.
    if (iconv(cd, nullptr, nullptr, &pout, &outLeft) == static_cast<size_t>(-1)) return false;
    produced = 16 - outLeft;
    return produced > 0;
}

// True when the bytes convert back to exactly that one unit.
bool roundTrips(iconv_t cd, const char* bytes, size_t count, UniChar unit) {
    char in[16];
    std::memcpy(in, bytes, count);
    char* pin = in;
    size_t inLeft = count;
    char back[8];
    char* pout = back;
    size_t outLeft = sizeof back;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    if (sizeof back - outLeft != 2) return false;
    UniChar got = static_cast<UniChar>(static_cast<unsigned char>(back[0]) |
                                       (static_cast<unsigned char>(back[1]) << 8));
    return got == unit;
}

} // namespace

extern "C" int UniCreateUconvObject(UniChar* code_set, UconvObject* uobj) {
    if (!code_set || !uobj) return ULS_INVALID;
    char name[65];
    size_t length = 0;
    for (const UniChar* p = code_set; *p; ++p) {
        if (*p >= 0x80 || length >= 64) return ULS_INVALID;
        name[length++] = static_cast<char>(*p);
    }
    name[length] = '\0';
    uint32_t index = 0;
    while (index < kMaxConverters && converters[index].generation != 0)
        ++index;
    if (index == kMaxConverters) return ULS_NOMEMORY;
    char names[kMaxNames + 2][kNameSize];
    int count = iconvNames(name, names);
    Converter& conv = converters[index];
    for (int i = 0; i < count; ++i) {
        iconv_t to = iconv_open(names[i], "UCS-2LE");
        if (to == kNone) continue;
        iconv_t from = iconv_open("UCS-2LE", names[i]);
        if (from == kNone) {
            iconv_close(to);
            continue;
        }
        conv.toCp = to;
        conv.fromCp = from;
        break;
    }
    if (conv.toCp == kNone) return ULS_UNSUPPORTED;
    conv.generation = nextGeneration;
    nextGeneration = nextGeneration == 0xFFFFFF ? 1 : nextGeneration + 1;
    *uobj = handleOf(index);
    return ULS_SUCCESS;
}

extern "C" int UniUconvFromUcs(UconvObject uobj, UniChar** ucsbuf, size_t* UniCharsleft,
                               void** outbuf, size_t* outbytesleft, size_t* nonidentical) {
    Converter* conv = converterOf(uobj);
    if (!conv) return ULS_BADOBJECT;
    if (!ucsbuf || !UniCharsleft || !outbuf || !outbytesleft) return ULS_INVALID;
    if (*UniCharsleft > 0 && (!*ucsbuf || !*outbuf)) return ULS_INVALID;
    while (*UniCharsleft > 0) {
        UniChar unit = **ucsbuf;
        char bytes[16];
        size_t produced = 0;
        bool exact = convertUnit(conv->toCp, unit, bytes, produced) &&
                     roundTrips(conv->fromCp, bytes, produced, unit);
        if (!exact) {
            bytes[0] = '?';
            produced = 1;
        }
        if (produced > *outbytesleft) return ULS_BUFFERFULL;
        std::memcpy(*outbuf, bytes, produced);
        *outbuf = static_cast<char*>(*outbuf) + produced;
        *outbytesleft -= produced;
        ++*ucsbuf;
        --*UniCharsleft;
        if (!exact && nonidentical) ++*nonidentical;
    }
    return ULS_SUCCESS;
}

extern "C" int UniFreeUconvObject(UconvObject uobj) {
    Converter* conv = converterOf(uobj);
    if (!conv) return ULS_BADOBJECT;
    iconv_close(conv->toCp);
    iconv_close(conv->fromCp);
    *conv = Converter{};
    return ULS_SUCCESS;
}
