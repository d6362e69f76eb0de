// Reading compositors' JSON without trusting it: a member of the wrong type
// or out of range reads as missing, and what is parsed is bounded.
#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace pm::json_facts {

using json = nlohmann::json;

// The deepest nesting a peer may send. sway's tree takes two levels for each
// of its own (a node, then its list of children), and no real layout nests
// containers 256 deep; what reads the values walks them without recursion,
// but nlohmann's own comparison and printing recurse.
constexpr size_t kMaxDepth = 512;

// Parses without throwing; a discarded value when the text is no JSON or
// nests deeper than `maxDepth` (refused where the depth is reached, the rest
// unread). With `keep`, only members of those names are built, at any level:
// an answer of which a few members are read takes a fraction of the time
// and memory of the whole.
json parse(std::string_view text, std::initializer_list<const char*> keep = {}, size_t maxDepth = kMaxDepth);

inline const json* member(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// Numbers are cut to what a screen coordinate can be.
inline long number(const json& j, const char* key, long fallback = 0) {
    const json* m = member(j, key);
    if (!m || !m->is_number()) return fallback;
    double v = m->get<double>();
    if (!(v > -1e7 && v < 1e7)) return fallback;
    return long(v);
}

inline bool flag(const json& j, const char* key, bool fallback = false) {
    const json* m = member(j, key);
    if (m && m->is_boolean()) return m->get<bool>();
    if (m && m->is_number()) return m->get<double>() != 0;
    return fallback;
}

inline std::string text(const json& j, const char* key) {
    const json* m = member(j, key);
    return m && m->is_string() ? m->get<std::string>() : std::string();
}

// An X window id or a compositor's own id: a whole number that fits.
inline unsigned long long id(const json& j, const char* key) {
    const json* m = member(j, key);
    if (m && m->is_number_unsigned()) return m->get<unsigned long long>();
    if (m && m->is_number_integer() && m->get<long long>() > 0) return m->get<unsigned long long>();
    return 0;
}

} // namespace pm::json_facts
