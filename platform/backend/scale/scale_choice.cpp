/*
 * Turns three optional strings into a whole scale factor, stopping at the first that yields a
 * usable one. Both variables go through one strict integer parser that reports failure as 0, so
 * the caller can test and return in one step, while the resource text is scanned line by line for
 * a single entry. Nothing is kept between calls.
 */
#include "backend/scale/scale_choice.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pm {
namespace {

bool blank(const char* s) {
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    return *s == 0;
}

// A whole number from 1 up, surrounded by nothing but blanks; 0 otherwise.
// Above the largest factor: that factor when `clamp`, else 0.
int wholeFactor(const char* s, bool clamp) {
    if (!s) return 0;
    char* end = nullptr;
    // strtol reports overflow only through errno, so it has to be cleared first. "2x", "" and "-1"
    // all come out as 0.
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE || !blank(end) || v < 1) return 0;
    if (v > kMaxScale) return clamp ? kMaxScale : 0;
    return int(v);
}

} // namespace

double xftDpi(const char* xResources) {
    if (!xResources) return 0;
    static const char kName[] = "Xft.dpi";
    double dpi = 0; // the last entry wins, as when the database is read
    for (const char* line = xResources; *line;) {
        const char* next = std::strchr(line, '\n');
        size_t len = next ? size_t(next - line) : std::strlen(line);
        const char* p = line;
        while (p < line + len && (*p == ' ' || *p == '\t'))
            ++p;
        // At least one byte must follow the name. A longer name such as Xft.dpiScale gets through
        // here but fails the colon test below.
        if (size_t(line + len - p) > sizeof kName - 1 &&
            std::strncmp(p, kName, sizeof kName - 1) == 0) {
            p += sizeof kName - 1;
            while (p < line + len && (*p == ' ' || *p == '\t'))
                ++p;
            if (p < line + len && *p == ':') {
                // strtod needs a terminated string, and the text runs on into the next line.
                char value[32] = {};
                size_t n = size_t(line + len - (p + 1));
                bool number = n < sizeof value; // longer is no resolution
                if (number) std::memcpy(value, p + 1, n);
                char* end = nullptr;
                double v = std::strtod(value, &end);
                number = number && end != value && blank(end) && std::isfinite(v) && v > 0;
                dpi = number ? v : 0;
            }
        }
        if (!next) break;
        line = next + 1;
    }
    return dpi;
}

int chooseScale(const char* perchkinScale, const char* gdkScale, const char* xResources) {
    if (int f = wholeFactor(perchkinScale, false)) return f;
    if (int f = wholeFactor(gdkScale, true)) return f;
    double dpi = xftDpi(xResources);
    if (dpi >= 240) return 3;
    if (dpi >= 144) return 2;
    return 1;
}

int scaleFromEnvironment(const char* xResources) {
    return chooseScale(std::getenv("PERCHKIN_SCALE"), std::getenv("GDK_SCALE"), xResources);
}

} // namespace pm
