// The UCONV module over iconv. Each character is converted by itself and then
// converted back: some converters (IBM932, IBM943) write 0x7F for characters
// they cannot map and report no error, so only the round trip tells a real
// mapping from a substitution.
#include "common/handles.h"

#include <pm/uni.h>

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Converter {
    iconv_t toCp = reinterpret_cast<iconv_t>(-1);
    iconv_t fromCp = reinterpret_cast<iconv_t>(-1);
    ~Converter() {
        if (toCp != reinterpret_cast<iconv_t>(-1)) iconv_close(toCp);
        if (fromCp != reinterpret_cast<iconv_t>(-1)) iconv_close(fromCp);
    }
};

pm::HandleTable<Converter>& converters() {
    // A table of its own inside this module: no other kind of handle lives here.
    static pm::HandleTable<Converter> table(pm::HandleKind::Module);
    return table;
}

// iconv's names for a codeset called "IBM-<n>", most specific first.
std::vector<std::string> iconvNames(const std::string& codeset) {
    std::vector<std::string> names{codeset};
    if (codeset.rfind("IBM-", 0) == 0) {
        std::string n = codeset.substr(4);
        if (n == "936") names.insert(names.end(), {"CP936", "GBK"});
        if (n == "949") names.insert(names.end(), {"CP949", "UHC"});
        if (n == "950") names.insert(names.end(), {"CP950", "BIG5"});
        if (n == "1208") names.push_back("UTF-8");
        names.push_back("IBM" + n);
        names.push_back("CP" + n);
    }
    return names;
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
    std::string name;
    for (const UniChar* p = code_set; *p; ++p) {
        if (*p >= 0x80 || name.size() >= 64) return ULS_INVALID;
        name.push_back(static_cast<char>(*p));
    }
    auto conv = std::make_unique<Converter>();
    for (const std::string& candidate : iconvNames(name)) {
        iconv_t to = iconv_open(candidate.c_str(), "UCS-2LE");
        if (to == reinterpret_cast<iconv_t>(-1)) continue;
        iconv_t from = iconv_open("UCS-2LE", candidate.c_str());
        if (from == reinterpret_cast<iconv_t>(-1)) {
            iconv_close(to);
            continue;
        }
        conv->toCp = to;
        conv->fromCp = from;
        break;
    }
    if (conv->toCp == reinterpret_cast<iconv_t>(-1)) return ULS_UNSUPPORTED;
    UconvObject h = converters().add(std::move(conv));
    if (h == 0) return ULS_NOMEMORY;
    *uobj = h;
    return ULS_SUCCESS;
}

extern "C" int UniUconvFromUcs(UconvObject uobj, UniChar** ucsbuf, size_t* UniCharsleft,
                               void** outbuf, size_t* outbytesleft, size_t* nonidentical) {
    Converter* conv = converters().get(uobj);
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
    return converters().remove(uobj) ? ULS_SUCCESS : ULS_BADOBJECT;
}
