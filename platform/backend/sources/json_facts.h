// Reading compositors' JSON without trusting it: a member of the wrong type
// or out of range reads as missing.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pm::json_facts {

using json = nlohmann::json;

// Parses without throwing; a discarded value when the text is no JSON.
inline json parse(const std::string& text) { return json::parse(text, nullptr, false); }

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
