/*
 * Parses the JSON answers and event lines of two compositors into plain structs of window facts.
 * The readers of whole answers name the JSON keys they need, and return false before touching
 * their output when the outermost value has the wrong shape. For Hyprland the monitors must be
 * read before the clients, whose visibility depends on the workspaces shown. Window keys are
 * written in one form per compositor, so those from different answers and events can be compared.
 */
#include "backend/sources/answers.h"
#include "backend/sources/json_facts.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pm {
namespace {

using namespace json_facts;

// A reader parses only what it reads: the rest of an answer is skipped.
json parseAnswer(std::string_view text, std::initializer_list<const char*> keep) {
    // The length is tested first, so an overlong answer costs no parsing. A discarded value is
    // neither object nor array, which makes the readers' shape tests fail.
    if (text.size() > kMaxAnswer) return json(json::value_t::discarded);
    return parse(text, keep);
}

LogicalRect rectOf(const json& node, const char* key) {
    const json* r = member(node, key);
    if (!r) return {};
    return LogicalRect{number(*r, "x"), number(*r, "y"), number(*r, "width"), number(*r, "height")};
}

bool isLeaf(const json& node) {
    for (const char* k : {"nodes", "floating_nodes"})
        if (const json* c = member(node, k); c && c->is_array() && !c->empty()) return false;
    return true;
}

// A view: a leaf container that shows a client (sway names its shell, i3
// its X window).
bool isView(const json& node) {
    // The type alone does not settle it: a con can also be a group of other containers, which the
    // leaf test turns away.
    std::string type = text(node, "type");
    if (type != "con" && type != "floating_con") return false;
    return isLeaf(node) && (member(node, "shell") || id(node, "window"));
}

// Grows l to the smallest rectangle that holds both. The far edges are computed before the corner
// moves, since cx and cy count from the old corner. 1920 x 1080 at 0,0 with 2560 x 1440 at 1920,0
// gives 4480 x 1440.
void extend(LogicalRect& l, const LogicalRect& r) {
    long x1 = std::max(l.x + l.cx, r.x + r.cx), y1 = std::max(l.y + l.cy, r.y + r.cy);
    l.x = std::min(l.x, r.x), l.y = std::min(l.y, r.y);
    l.cx = x1 - l.x, l.cy = y1 - l.y;
}

WindowFacts viewFacts(const json& c) {
    WindowFacts w;
    w.key = std::to_string(id(c, "id"));
    w.x11 = id(c, "window");
    // The title bar lies above the container's rect, as tall as its decoration.
    LogicalRect r = rectOf(c, "rect"), deco = rectOf(c, "deco_rect");
    // A rect at y 130, 870 high, with a 30 high bar becomes y 100, 900 high, so the bottom edge
    // stays put. Heights of 500 and up are not taken for a bar.
    if (deco.cy > 0 && deco.cy < 500) r.y -= deco.cy, r.cy += deco.cy;
    w.frame = r;
    w.shown = flag(c, "visible", true);
    w.title = text(c, "name");
    return w;
}

long item(const json& j, const char* key, size_t i) {
    const json* a = member(j, key);
    if (!a || !a->is_array() || a->size() <= i || !(*a)[i].is_number()) return 0;
    // The range is tested before the conversion, because converting a double that does not fit in
    // a long is undefined.
    double v = (*a)[i].get<double>();
    return v > -1e7 && v < 1e7 ? long(v) : 0;
}

} // namespace

bool readSwayTree(std::string_view text, SwayTree& t) {
    json root = parseAnswer(text, {"nodes", "floating_nodes", "type", "name", "id", "window", "shell", "rect",
                                   "deco_rect", "x", "y", "width", "height", "visible", "focused"});
    if (!root.is_object()) return false;
    t = SwayTree();
    // The nodes still to look into, and whether they float. A node floats
    // in a list of floating nodes, as a floating container, or inside one.
    std::vector<std::pair<const json*, bool>> todo{{&root, false}};
    // The explicit stack keeps deep trees off the call stack. Its pointers lead into root, which
    // must stay unchanged during the walk.
    while (!todo.empty()) {
        // These are copies, so they outlast pop_back and the push_back calls below, which may move
        // the storage.
        auto [node, floating] = todo.back();
        todo.pop_back();
        for (const char* k : {"nodes", "floating_nodes"}) {
            const json* children = member(*node, k);
            if (!children || !children->is_array()) continue;
            for (const json& c : *children) {
                bool floats = floating || std::strcmp(k, "floating_nodes") == 0 ||
                              json_facts::text(c, "type") == "floating_con";
                // The output named __i3 is the internal one that holds the scratchpad, so it adds
                // nothing to the layout.
                if (json_facts::text(c, "type") == "output" && json_facts::text(c, "name") != "__i3")
                    extend(t.layout, rectOf(c, "rect"));
                if (!isView(c)) {
                    todo.push_back({&c, floats});
                    continue;
                }
                t.windows.push_back(viewFacts(c));
                // Focus is looked at only on views: when an empty workspace has it, active stays
                // empty.
                if (flag(c, "focused")) {
                    t.active = t.windows.back().key;
                    t.activeFloats = floats;
                }
            }
        }
    }
    return true;
}

std::string swayClosedWindow(std::string_view event) {
    json ev = parseAnswer(event, {"change", "container", "id"});
    if (json_facts::text(ev, "change") != "close") return {};
    const json* c = member(ev, "container");
    // The id is written as viewFacts writes it, so the result can be compared with a window's key.
    return c ? std::to_string(id(*c, "id")) : std::string();
}

std::string hyprlandKey(std::string_view address) {
    std::string a(address);
    // "0x55D0" and "55d0" both become "55d0"; a bare "0x" is left as it is.
    if (a.size() > 2 && a[0] == '0' && (a[1] == 'x' || a[1] == 'X')) a.erase(0, 2);
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    return a;
}

bool readHyprlandMonitors(std::string_view text, HyprlandMonitors& out) {
    json monitors = parseAnswer(text, {"width", "height", "x", "y", "scale", "transform", "activeWorkspace",
                                       "specialWorkspace", "id"});
    if (!monitors.is_array()) return false;
    out = HyprlandMonitors();
    for (const json& m : monitors) {
        double scale = 1;
        // A scale that is missing or not above 0.1 counts as 1, which also keeps the division
        // below away from zero.
        if (const json* s = member(m, "scale"); s && s->is_number() && s->get<double>() > 0.1)
            scale = s->get<double>();
        // The mode is in device pixels: 3840 x 2160 at scale 1.5 is 2560 x 1440 in the layout, or
        // 1440 x 2560 when turned.
        long w = long(double(number(m, "width")) / scale), h = long(double(number(m, "height")) / scale);
        if (number(m, "transform") % 2) std::swap(w, h); // turned a quarter
        extend(out.layout, LogicalRect{number(m, "x"), number(m, "y"), w, h});
        // Id 0 means no workspace, as when no special one is open. Special workspaces have
        // negative ids, so the test is for nonzero, not for positive.
        for (const char* ws : {"activeWorkspace", "specialWorkspace"})
            if (const json* w2 = member(m, ws); w2 && number(*w2, "id") != 0)
                out.shownWorkspaces.insert(number(*w2, "id"));
    }
    return true;
}

bool readHyprlandClients(std::string_view text, const HyprlandMonitors& monitors, std::vector<WindowFacts>& out) {
    json clients = parseAnswer(text, {"address", "at", "size", "workspace", "id", "mapped", "hidden", "title"});
    if (!clients.is_array()) return false;
    out.clear();
    for (const json& c : clients) {
        WindowFacts w;
        w.key = hyprlandKey(json_facts::text(c, "address"));
        if (w.key.empty()) continue;
        w.frame = LogicalRect{item(c, "at", 0), item(c, "at", 1), item(c, "size", 0), item(c, "size", 1)};
        const json* ws = member(c, "workspace");
        // A client without a workspace entry is judged by mapped and hidden alone.
        w.shown = flag(c, "mapped", true) && !flag(c, "hidden") &&
                  (!ws || monitors.shownWorkspaces.count(number(*ws, "id")));
        w.title = json_facts::text(c, "title");
        out.push_back(std::move(w));
    }
    return true;
}

bool readHyprlandActive(std::string_view text, HyprlandActive& out) {
    json active = parseAnswer(text, {"address", "floating"});
    if (!active.is_object()) return false;
    out.key = hyprlandKey(json_facts::text(active, "address"));
    // The flag is held at false without a key, so it never describes a window that is not there.
    out.floating = !out.key.empty() && flag(active, "floating");
    return true;
}

// Splits at the first ">>", so a title may contain more: "windowtitle>>a>>b" has the data "a>>b".
// Both results point into line and last only as long as its bytes.
bool readHyprlandEvent(std::string_view line, std::string_view& name, std::string_view& data) {
    size_t sep = line.find(">>");
    if (sep == std::string_view::npos) return false;
    name = line.substr(0, sep);
    data = line.substr(sep + 2);
    return true;
}

} // namespace pm
