/*
 * Turns profile text into a sorted map of applications and their keys, and back again. Reading
 * goes line by line: names pass through unescape and values through parseValue, and a line that
 * either refuses is skipped without a report. Writing escapes at least the bytes that reading
 * refuses raw, so the keys serialize writes come back from parse with the same bytes. Comments and
 * unreadable lines have no place in the map, so they are gone once a text is parsed and written
 * again.
 */
#include "prf/store.h"

#include <cstring>
#include <string_view>

namespace pm::prf {
namespace {

const char kHex[] = "0123456789abcdef";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void putEscaped(std::string& out, unsigned char c) {
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
}

// A space is escaped too, since parse refuses a raw one in a key. The first test also catches NUL,
// which strchr would otherwise match as the end of its list. The name A=B becomes A%3dB.
std::string escapeName(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c <= 0x20 || c == 0x7F || std::strchr("%=[];\"<>", c))
            putEscaped(out, c);
        else
            out.push_back(static_cast<char>(c));
    }
    return out;
}

// Spaces, '=' and ';' can stay as they are: parse looks for ';' only at the start of a line, and
// the value begins after the first '='.
std::string escapeString(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '%' || c == '"')
            putEscaped(out, c);
        else
            out.push_back(static_cast<char>(c));
    }
    return out;
}

// False when the text holds a broken escape or a byte that escaping would
// never leave as it is (so a damaged line is not mistaken for a good one).
// Views, not copies: a profile may hold megabytes in one line.
bool unescape(std::string_view s, std::string_view forbidden, std::string& out) {
    out.clear();
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '%') {
            // Both digits must lie inside s: for %4b at i = 0 the last index read is 2, so a size
            // of 2 is refused here.
            if (i + 2 >= s.size()) return false;
            int hi = hexValue(s[i + 1]);
            int lo = hexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c < 0x20 || c == 0x7F ||
                   forbidden.find(static_cast<char>(c)) != forbidden.npos) {
            return false;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return true;
}

bool parseValue(std::string_view s, Value& v) {
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        v.isString = true;
        return unescape(s.substr(1, s.size() - 2), "\"", v.bytes);
    }
    if (s.size() >= 2 && s.front() == '<' && s.back() == '>') {
        v.isString = false;
        v.bytes.clear();
        std::string_view hex = s.substr(1, s.size() - 2);
        if (hex.size() % 2) return false;
        v.bytes.reserve(hex.size() / 2);
        for (size_t i = 0; i < hex.size(); i += 2) {
            int hi = hexValue(hex[i]);
            int lo = hexValue(hex[i + 1]);
            if (hi < 0 || lo < 0) return false;
            v.bytes.push_back(static_cast<char>(hi * 16 + lo));
        }
        return true;
    }
    return false;
}

} // namespace

// An application named twice gets the keys of both sections, and a key given twice keeps its later
// value. The pointer current stays valid while applications are added, because std::map does not
// move its elements.
Store parse(const std::string& text) {
    Store store;
    Keys* current = nullptr;
    size_t pos = 0;
    const std::string_view all(text);
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            std::string name;
            // Cleared before the name is tried, or keys under a broken header would land in the
            // application above it.
            current = nullptr;
            if (line.size() >= 2 && line.back() == ']' &&
                unescape(line.substr(1, line.size() - 2), "[]", name))
                current = &store[name];
            continue;
        }
        // A raw '=' in a name is written as %3d, so the first one ends the key even when the value
        // holds more.
        size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::string key;
        Value v;
        if (!unescape(line.substr(0, eq), "=[];\"<> ", key) || !parseValue(line.substr(eq + 1), v))
            continue;
        (*current)[key] = std::move(v);
    }
    // Applications left without a key are not kept.
    for (auto it = store.begin(); it != store.end();)
        it = it->second.empty() ? store.erase(it) : std::next(it);
    return store;
}

std::string serialize(const Store& store) {
    std::string out = "; Private profile. [application], then KEY=\"text\" or KEY=<hex bytes>\n";
    for (const auto& [app, keys] : store) {
        if (keys.empty()) continue;
        out += "\n[" + escapeName(app) + "]\n";
        for (const auto& [key, v] : keys) {
            out += escapeName(key) + "=";
            if (v.isString) {
                out += "\"" + escapeString(v.bytes) + "\"";
            } else {
                out.push_back('<');
                for (unsigned char c : v.bytes) {
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
                }
                out.push_back('>');
            }
            out.push_back('\n');
        }
    }
    return out;
}

} // namespace pm::prf
