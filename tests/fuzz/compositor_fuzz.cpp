// What sway and Hyprland answer, as arbitrary bytes: the first byte picks
// the reader (sway's tree, a sway window event, Hyprland's monitors,
// clients, active window, an event line, or the bounded JSON parse itself),
// the rest is the answer. Whatever comes in, the facts stay within what a
// screen can be, a reader accepts exactly the answers nlohmann's own parser
// takes (when not too deep or too long), and the parse that builds only the
// members asked for builds what the whole parse holds of them.
#include "fuzz_check.h"

#include "backend/sources/answers.h"
#include "backend/sources/json_facts.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

using nlohmann::json;
using pm::json_facts::kMaxDepth;

enum Reader { SwayTree, SwayEvent, Monitors, Clients, Active, EventLine, Kept, kReaders };

// The deepest nesting of brackets outside strings; past `cap` it stops.
size_t depthOf(std::string_view text, size_t cap) {
    size_t depth = 0, most = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            most = std::max(most, ++depth);
            if (most > cap) return most;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return most;
}

// What nlohmann's whole parse makes of the text; discarded when it is no
// JSON, or nested too deep to be read at all.
json whole(std::string_view text) {
    if (depthOf(text, kMaxDepth) > kMaxDepth) return json(json::value_t::discarded);
    return json::parse(text.begin(), text.end(), nullptr, false);
}

// An answer a reader takes: JSON that is neither too deep nor too long.
json answer(std::string_view text) {
    return text.size() > pm::kMaxAnswer ? json(json::value_t::discarded) : whole(text);
}

// `j` with only the members named in `keep`, at every level.
json only(const json& j, std::initializer_list<const char*> keep) {
    if (j.is_array()) {
        json a = json::array();
        for (const json& v : j) a.push_back(only(v, keep));
        return a;
    }
    if (!j.is_object()) return j;
    json o = json::object();
    for (auto it = j.begin(); it != j.end(); ++it)
        for (const char* k : keep)
            if (it.key() == k) o[it.key()] = only(it.value(), keep);
    return o;
}

bool onScreen(const pm::LogicalRect& r) {
    // Coordinates are cut to +-1e7 when read; a title bar adds under 500.
    auto fits = [](long v) { return v > -2e7 - 500 && v < 2e7 + 500; };
    return fits(r.x) && fits(r.y) && fits(r.cx) && fits(r.cy);
}

void checkSwayTree(std::string_view text) {
    pm::SwayTree t;
    bool ok = pm::readSwayTree(text, t);
    FUZZ_CHECK(ok == answer(text).is_object());
    if (!ok) return;
    bool activeListed = t.active.empty();
    for (const pm::WindowFacts& w : t.windows) {
        FUZZ_CHECK(!w.key.empty());
        for (char c : w.key) FUZZ_CHECK(std::isdigit(static_cast<unsigned char>(c)));
        FUZZ_CHECK(onScreen(w.frame));
        if (w.key == t.active) activeListed = true;
    }
    FUZZ_CHECK(activeListed);
    FUZZ_CHECK(!t.activeFloats || !t.active.empty());
    // The layout reaches from the origin over every output.
    FUZZ_CHECK(t.layout.x <= 0 && t.layout.y <= 0 && t.layout.cx >= 0 && t.layout.cy >= 0);
    FUZZ_CHECK(t.layout.cx < 4e7 && t.layout.cy < 4e7);
}

void checkHyprland(Reader reader, std::string_view text) {
    json all = answer(text);
    pm::HyprlandMonitors monitors;
    monitors.shownWorkspaces = {1};
    switch (reader) {
    case Monitors: {
        bool ok = pm::readHyprlandMonitors(text, monitors);
        FUZZ_CHECK(ok == all.is_array());
        if (ok) FUZZ_CHECK(monitors.layout.x <= 0 && monitors.layout.cx >= 0 && monitors.layout.cx < 4e9);
        break;
    }
    case Clients: {
        std::vector<pm::WindowFacts> windows;
        bool ok = pm::readHyprlandClients(text, monitors, windows);
        FUZZ_CHECK(ok == all.is_array());
        if (ok) FUZZ_CHECK(windows.size() <= all.size());
        for (const pm::WindowFacts& w : windows) {
            FUZZ_CHECK(!w.key.empty() && w.key == pm::hyprlandKey(w.key));
            FUZZ_CHECK(onScreen(w.frame));
        }
        break;
    }
    default: {
        pm::HyprlandActive active;
        bool ok = pm::readHyprlandActive(text, active);
        FUZZ_CHECK(ok == all.is_object());
        FUZZ_CHECK(!active.floating || !active.key.empty());
        break;
    }
    }
}

} // namespace

int fuzzCompositor(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Reader reader = Reader(data[0] % kReaders);
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (reader) {
    case SwayTree:
        checkSwayTree(text);
        break;
    case SwayEvent: {
        std::string closed = pm::swayClosedWindow(text);
        for (char c : closed) FUZZ_CHECK(std::isdigit(static_cast<unsigned char>(c)));
        if (!closed.empty()) FUZZ_CHECK(answer(text).is_object());
        break;
    }
    case Monitors:
    case Clients:
    case Active:
        checkHyprland(reader, text);
        break;
    case EventLine: {
        std::string_view name, value;
        if (pm::readHyprlandEvent(text, name, value))
            FUZZ_CHECK(std::string(name) + ">>" + std::string(value) == text);
        else
            FUZZ_CHECK(text.find(">>") == std::string_view::npos);
        break;
    }
    default: {
        // The parse that leaves members out builds what the whole one holds
        // of the members kept, and refuses what is too deep.
        json all = whole(text);
        json kept = pm::json_facts::parse(text, {"nodes", "id", "rect", "x", "name"});
        FUZZ_CHECK(kept.is_discarded() == all.is_discarded());
        if (!all.is_discarded()) FUZZ_CHECK(kept == only(all, {"nodes", "id", "rect", "x", "name"}));
        json everything = pm::json_facts::parse(text);
        FUZZ_CHECK(everything.is_discarded() == all.is_discarded());
        if (!all.is_discarded()) FUZZ_CHECK(everything == all);
        break;
    }
    }
    return 0;
}
