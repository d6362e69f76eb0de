// Which source follows the windows of this session, and how a compositor's
// logical coordinates land on XWayland's root.
#include "backend/sources/window_source.h"
#include "common/rounding.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace pm {

namespace {
const char* const kNames[] = {"x11", "sway", "hyprland", "kwin", "gnome"};

bool has(const char* v) { return v && *v; }

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
bool desktopIs(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ':');
        size_t len = end ? size_t(end - p) : std::strlen(p);
        if (len == n && strncasecmp(p, name, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}
} // namespace

const char* sourceKindName(SourceKind kind) { return kNames[int(kind)]; }

SourceKind chooseSourceKind(const std::function<const char*(const char*)>& getenv,
                            std::string& notice) {
    if (const char* want = getenv("PERCHKIN_WINDOWS"); has(want)) {
        for (int k = 0; k < int(std::size(kNames)); ++k)
            if (strcasecmp(want, kNames[k]) == 0) return SourceKind(k);
        notice = std::string("PERCHKIN_WINDOWS=") + want +
                 " is none of x11, sway, hyprland, kwin, gnome; chosen from the session instead";
    }
    bool wayland = has(getenv("WAYLAND_DISPLAY")) ||
                   (getenv("XDG_SESSION_TYPE") && strcasecmp(getenv("XDG_SESSION_TYPE"), "wayland") == 0);
    // i3 on X11 names I3SOCK too, and the window manager's hints serve it well.
    if (has(getenv("SWAYSOCK")) || (wayland && has(getenv("I3SOCK")))) return SourceKind::Sway;
    if (has(getenv("HYPRLAND_INSTANCE_SIGNATURE"))) return SourceKind::Hyprland;
    if (wayland) {
        const char* desktop = getenv("XDG_CURRENT_DESKTOP");
        if (desktopIs(desktop, "KDE")) return SourceKind::KWin;
        if (desktopIs(desktop, "GNOME")) return SourceKind::Gnome;
    }
    return SourceKind::X11;
}

RECTL logicalToDesktop(const LogicalRect& r, const LogicalRect& layout, SIZEL root) {
    // A root larger than the layout by a steady factor is one whose clients
    // scale themselves: logical coordinates grow by that factor.
    double scale = 1;
    long right = layout.x + layout.cx;
    if (right > 0 && root.cx > 0 && root.cx != right) {
        double f = double(root.cx) / double(right);
        long bottom = layout.y + layout.cy;
        bool steady = bottom > 0 && std::fabs(double(root.cy) / double(bottom) - f) < 0.02;
        if (steady && f > 1.05 && f <= 4) scale = f;
    }
    auto at = [&](long v) { return long(roundToLong(double(v) * scale)); };
    long x0 = at(r.x), y0 = at(r.y), x1 = at(r.x + r.cx), y1 = at(r.y + r.cy);
    // Coordinates were cut to +-1e7 when read, so these fit.
    return RECTL{LONG(x0), LONG(root.cy - y1), LONG(x1), LONG(root.cy - y0)};
}

} // namespace pm
