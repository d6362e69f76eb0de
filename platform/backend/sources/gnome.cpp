// GNOME Shell: the Perchkin extension (desktop/gnome-shell/) serves
// /org/perchkin/Windows on the Shell's bus connection. The state is asked
// for once; after that the extension's Changed signal brings every change.
// Without the extension GNOME Shell tells nothing of native windows: the
// caller falls back to X11 and says so.
#include "backend/sources/bus_source.h"

namespace pm {
namespace {

constexpr const char* kShell = "org.gnome.Shell";
constexpr uint64_t kFirstAskUs = 3000000;

class GnomeSource : public BusSource {
  public:
    GnomeSource(RootSize root, sd_bus* bus) : BusSource(std::move(root), bus, kShell) {}
    ~GnomeSource() override {
        sdBus().slot_unref(changed_);
        sdBus().slot_unref(ask_);
    }
    const char* name() const override { return "gnome"; }

    // Asks the extension for the state, waiting for the answer: at start-up
    // only, where its absence decides the source. Empty when it answered.
    std::string start() {
        // Changes are listened for before the state is asked: the bus keeps
        // the order, so no change between the two is lost.
        std::string rule = std::string("type='signal',path='") + kFactsPath + "',interface='" + kFactsInterface +
                           "',member='Changed'";
        if (sdBus().add_match_async(bus_, &changed_, rule.c_str(), onChanged, nullptr, this) < 0)
            return "cannot follow GNOME Shell over D-Bus";
        sd_bus_message* m = newCall(bus_, kShell, kFactsPath, kFactsInterface, "GetState");
        if (!m) return "cannot ask GNOME Shell over D-Bus";
        sd_bus_error err = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = sdBus().call(bus_, m, kFirstAskUs, &err, &reply);
        sdBus().message_unref(m);
        std::string why;
        if (r < 0) {
            bool noShell = sdBus().error_has_name(&err, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                           sdBus().error_has_name(&err, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
            why = noShell ? "GNOME Shell is not on the session bus"
                          : "the GNOME Shell extension perchkin@perchkin is not enabled (see README, Wayland)";
        }
        sdBus().error_free(&err);
        if (r >= 0) {
            takeState(reply);
            setConnected(true);
            knownFromStart_ = true;
        }
        sdBus().message_unref(reply);
        if (!why.empty()) return why;
        if (!watchPeer()) return "cannot follow GNOME Shell over D-Bus";
        return {};
    }

  private:
    void takeState(sd_bus_message* reply) {
        const char* text = nullptr;
        if (sdBus().message_read(reply, "s", &text) >= 0 && text) report(text);
    }
    // GNOME Shell (back) on the bus: the state again, answered when it comes.
    void peerAppeared() override {
        // The first word that the Shell is there comes after start-up has
        // asked already; a second answer could arrive after newer changes.
        if (knownFromStart_) {
            knownFromStart_ = false;
            return;
        }
        sdBus().slot_unref(ask_);
        ask_ = nullptr;
        sd_bus_message* m = newCall(bus_, kShell, kFactsPath, kFactsInterface, "GetState");
        if (!m) return;
        sdBus().call_async(bus_, &ask_, m, onState, this, 0);
        sdBus().message_unref(m);
    }
    void peerGone() override {
        knownFromStart_ = false;
        BusSource::peerGone();
    }
    static int onState(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* s = static_cast<GnomeSource*>(self);
        if (!sdBus().message_is_method_error(m, nullptr)) s->takeState(m);
        return 0;
    }
    static int onChanged(sd_bus_message* m, void* self, sd_bus_error*) {
        static_cast<GnomeSource*>(self)->takeState(m);
        return 0;
    }

    sd_bus_slot* changed_ = nullptr;
    sd_bus_slot* ask_ = nullptr;
    bool knownFromStart_ = false;
};

} // namespace

std::unique_ptr<WindowSource> createGnomeSource(RootSize root, std::string& notice) {
    if (!openSdBus(notice)) return nullptr;
    sd_bus* bus = nullptr;
    if (sdBus().open_user(&bus) < 0) {
        notice = "no session bus to reach GNOME Shell";
        return nullptr;
    }
    auto source = std::make_unique<GnomeSource>(std::move(root), bus);
    notice = source->start();
    if (!notice.empty()) return nullptr;
    return source;
}

} // namespace pm
