// What the KWin and GNOME suites share: the windows they open (a GTK dialog
// as the native Wayland window, an xterm as the X11 one) and XWayland's
// list of top-level windows, where the character's place is read.
#pragma once

#include "user_session.h"

#include <string>
#include <vector>

namespace wtest {

// `env`: the session's client environment.
bool startNative(const std::vector<std::string>& env, const std::string& title);
bool startXterm(const std::vector<std::string>& env, const std::string& title);

struct XWin {
    unsigned long id = 0;
    std::string wmClass;
    long x = 0, y = 0, cx = 0, cy = 0;
};
// Top-level X windows as xwininfo sees them; only the mapped ones when asked.
std::vector<XWin> xWindows(const std::vector<std::string>& env, bool mappedOnly = true);

} // namespace wtest

namespace wtest {

// Whether the character's X window sits on a window whose frame (title bar
// included, logical coordinates) has its top-left at x, y and is cx wide:
// the window is shaped to the picture's shown pixels, so its bounds are
// theirs. `hidden`: whether no window of the character is shown at all.
bool characterOn(const std::vector<std::string>& env, long x, long y, long cx);
bool characterHidden(const std::vector<std::string>& env);

} // namespace wtest
