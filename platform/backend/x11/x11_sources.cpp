// The X11 backend's choice of window source: the tracker of the window
// manager's hints, or the compositor of a Wayland session when the session
// says which one runs (or PERCHKIN_WINDOWS does).
#include "backend/x11/x11_internal.h"

#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pm::x11 {
namespace {

// The tracker as a source: X windows only, known from the X events the
// backend hands it.
class TrackerSource : public WindowSource {
  public:
    explicit TrackerSource(Tracker& t) : t_(t) {}
    const char* name() const override { return "x11"; }
    NativeId activeWindow() override { return t_.activeClient(); }
    bool foreignInfo(NativeId id, ForeignInfo& info) override {
        return id.isXWindow() && t_.info(id.xWindow(), info);
    }
    NativeId windowAbove(NativeId id) override {
        return id.isXWindow() ? t_.windowAbove(id.xWindow()) : NativeId();
    }

  private:
    Tracker& t_;
};

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Hyprland keeps its sockets under the runtime folder, older ones under /tmp.
std::string hyprlandDir() {
    const char* sig = env("HYPRLAND_INSTANCE_SIGNATURE");
    if (!sig) return {};
    if (const char* run = env("XDG_RUNTIME_DIR")) {
        std::string dir = std::string(run) + "/hypr/" + sig;
        if (access(dir.c_str(), F_OK) == 0) return dir;
    }
    return std::string("/tmp/hypr/") + sig;
}

} // namespace

bool isXWayland(Display* dpy) {
    // It names itself from version 23 on; before, its outputs say it.
    int opcode, event, error;
    if (XQueryExtension(dpy, "XWAYLAND", &opcode, &event, &error)) return true;
    if (!XQueryExtension(dpy, "RANDR", &opcode, &event, &error)) return false;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    bool found = false;
    for (int i = 0; res && i < res->noutput && !found; ++i) {
        XRROutputInfo* o = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        found = o && o->name && std::strncmp(o->name, "XWAYLAND", 8) == 0;
        if (o) XRRFreeOutputInfo(o);
    }
    if (res) XRRFreeScreenResources(res);
    return found;
}

std::unique_ptr<WindowSource> chooseWindowSource(X11Backend& be, Tracker& tracker) {
    std::string notice;
    SourceKind kind = chooseSourceKind(env, notice);
    // An X server of its own inside a Wayland session (Xvfb, Xephyr) shows
    // none of the compositor's windows: its window manager says where they are.
    if (kind != SourceKind::X11 && !env("PERCHKIN_WINDOWS") && !be.onXWayland()) kind = SourceKind::X11;
    RootSize root = [&be] { return SIZEL{be.screenCx, be.screenCy}; };
    std::unique_ptr<WindowSource> source;
    switch (kind) {
    case SourceKind::Sway: {
        const char* sock = env("SWAYSOCK") ? env("SWAYSOCK") : env("I3SOCK");
        source = createSwaySource(sock ? sock : "", root);
        if (!source) notice = "neither SWAYSOCK nor I3SOCK names the IPC socket";
        break;
    }
    case SourceKind::Hyprland:
        source = createHyprlandSource(hyprlandDir(), root);
        if (!source) notice = "HYPRLAND_INSTANCE_SIGNATURE is not set";
        break;
    case SourceKind::KWin:
        source = createKWinSource(root, notice);
        break;
    case SourceKind::Gnome:
        source = createGnomeSource(root, notice);
        break;
    case SourceKind::X11:
        break;
    }
    if (!source && kind != SourceKind::X11 && notice.empty())
        notice = std::string("the ") + sourceKindName(kind) + " window source cannot start";
    if (!notice.empty()) {
        std::fprintf(stderr, "%s: %s; %s\n", program_invocation_short_name, notice.c_str(),
                     source ? "going on" : "only X11 windows are followed");
    }
    if (!source) source = std::make_unique<TrackerSource>(tracker);
    return source;
}

} // namespace pm::x11
