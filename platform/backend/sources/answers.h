// What sway and Hyprland answer, read into window facts. Apart from the
// sockets, so that the readers can be given any bytes (tests/fuzz).
#pragma once

#include "backend/sources/compositor_source.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// The longest answer read. sway 1.7 describes a window in about 0.8 kB, and
// a tree of 200 windows on 10 workspaces (titles of 60 characters) takes
// 175 kB; Hyprland's clients are smaller. This is a dozen times that, and
// short enough that parsing it holds the program up some 30 ms: everything
// else waits while an answer is parsed.
constexpr size_t kMaxAnswer = size_t(2) << 20;

// sway's GET_TREE answer: its views, the focused one, the outputs' extent.
struct SwayTree {
    std::vector<WindowFacts> windows;
    std::string active;        // the focused view's key, empty for none
    bool activeFloats = false; // it floats: sway tells no moves of it
    LogicalRect layout{};
};
// False when the text is no tree: no JSON, nested too deep, or too long.
bool readSwayTree(std::string_view text, SwayTree& tree);
// The key of the window that a window event says is closed; empty when the
// event says something else.
std::string swayClosedWindow(std::string_view event);

// Hyprland names a window by its address, "0x55d0c1a2b3c0" in JSON and
// without the 0x in events.
std::string hyprlandKey(std::string_view address);

// j/monitors: the layout's extent and the workspaces shown on it.
struct HyprlandMonitors {
    LogicalRect layout{};
    std::set<long> shownWorkspaces;
};
bool readHyprlandMonitors(std::string_view text, HyprlandMonitors& monitors);
// j/clients, with what the monitors show.
bool readHyprlandClients(std::string_view text, const HyprlandMonitors& monitors, std::vector<WindowFacts>& windows);
// j/activewindow: an empty key for none.
struct HyprlandActive {
    std::string key;
    bool floating = false;
};
bool readHyprlandActive(std::string_view text, HyprlandActive& active);
// One line of the event socket, without its newline: "name>>data".
bool readHyprlandEvent(std::string_view line, std::string_view& name, std::string_view& data);

} // namespace pm
