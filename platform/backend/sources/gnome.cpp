// GNOME Shell: the Perchkin extension (desktop/gnome-shell/) serves
// /org/perchkin/Windows on the Shell's bus connection. The state is asked
// for once; after that the extension's Changed signal brings every change.
// Without the extension GNOME Shell tells nothing of native windows: the
// caller falls back to X11 and says why, as the Shell tells it (missing,
// disabled, out of date, in error), after writing the variant this Shell
// runs into the user's extensions folder when that helps.
#include "backend/sources/bus_source.h"
#include "backend/sources/gnome_extension.h"

#include <cstdlib>
#include <cstring>

namespace pm {
namespace {

constexpr const char* kShell = "org.gnome.Shell";
constexpr uint64_t kFirstAskUs = 3000000;

class GnomeSource : public BusSource {
  public:
    GnomeSource(RootSize root, sd_bus* bus) : BusSource(std::move(root), bus, kShell, "gnome") {}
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
                          : gnomeExtensionAdvice(askExtensionInfo(), askShellVersion(),
                                                 [](const char* name) { return std::getenv(name); });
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
    // A call to the Shell at start-up, waited for; its reply or null.
    sd_bus_message* ask(const char* path, const char* iface, const char* member, const char* arg,
                        const char* arg2 = nullptr) {
        sd_bus_message* m = newCall(bus_, kShell, path, iface, member);
        if (!m) return nullptr;
        sd_bus_error err = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = arg2 ? sdBus().message_append(m, "ss", arg, arg2) : sdBus().message_append(m, "s", arg);
        if (r >= 0 && sdBus().call(bus_, m, kFirstAskUs, &err, &reply) < 0) reply = nullptr;
        sdBus().error_free(&err);
        sdBus().message_unref(m);
        return reply;
    }
    // GetExtensionInfo's a{sv}: an empty one for an extension the Shell has
    // not found. State is a number (a double from the Shell). Unknown when
    // the Shell does not answer.
    GnomeExtensionInfo askExtensionInfo() {
        GnomeExtensionInfo info;
        info.state = -1;
        info.listed = true;
        sd_bus_message* reply = ask("/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo",
                                    kGnomeExtensionUuid);
        if (!reply || sdBus().message_enter_container(reply, 'a', "{sv}") <= 0) {
            sdBus().message_unref(reply);
            return info;
        }
        info.listed = false;
        for (int n = 0; n < 256 && sdBus().message_enter_container(reply, 'e', "sv") > 0; ++n) {
            const char* key = nullptr;
            char type = 0;
            const char* contents = nullptr;
            if (sdBus().message_read(reply, "s", &key) < 0 || !key ||
                sdBus().message_peek_type(reply, &type, &contents) < 0 || !contents)
                break;
            info.listed = true;
            int r = 0;
            if (std::strcmp(key, "state") == 0 && std::strcmp(contents, "d") == 0) {
                r = sdBus().message_read(reply, "v", "d", &info.state);
            } else if (std::strcmp(key, "error") == 0 && std::strcmp(contents, "s") == 0) {
                const char* text = nullptr;
                r = sdBus().message_read(reply, "v", "s", &text);
                if (r >= 0 && text) info.error = text;
            } else {
                r = sdBus().message_skip(reply, "v");
            }
            if (r < 0 || sdBus().message_exit_container(reply) < 0) break;
        }
        sdBus().message_unref(reply);
        return info;
    }
    std::string askShellVersion() {
        sd_bus_message* reply = ask("/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get", kShell,
                                    "ShellVersion");
        const char* text = nullptr;
        std::string version;
        if (reply && sdBus().message_read(reply, "v", "s", &text) >= 0 && text) version = text;
        sdBus().message_unref(reply);
        return version.substr(0, 32);
    }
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
        askState();
    }
    void askState() {
        ask_ = sdBus().slot_unref(ask_);
        askBy_ = againAt_ = -1;
        sd_bus_message* m = newCall(bus_, kShell, kFactsPath, kFactsInterface, "GetState");
        int r = m ? sdBus().call_async(bus_, &ask_, m, onState, this, 0) : -1;
        sdBus().message_unref(m);
        if (r < 0) askAgain(PeerFault::Gone, "cannot ask GNOME Shell over D-Bus");
        else askBy_ = now_ + kAnswerWaitMs;
    }
    // Asked again after a wait that grows while the Shell gives no state.
    void askAgain(PeerFault fault, const std::string& why) {
        faults_.note(fault, why + "; asking again");
        ask_ = sdBus().slot_unref(ask_);
        askBy_ = -1;
        retry_.failed(now_);
        againAt_ = retry_.at();
    }
    void peerGone() override {
        knownFromStart_ = false;
        ask_ = sdBus().slot_unref(ask_);
        askBy_ = againAt_ = -1;
        BusSource::peerGone();
    }
    static int onState(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* s = static_cast<GnomeSource*>(self);
        s->ask_ = sdBus().slot_unref(s->ask_);
        s->askBy_ = -1;
        if (sdBus().message_is_method_error(m, nullptr)) {
            s->askAgain(PeerFault::BadAnswer,
                        "GNOME Shell gave no state (is the extension perchkin@perchkin enabled?)");
            return 0;
        }
        s->retry_.answered(s->now_);
        s->takeState(m);
        return 0;
    }
    void onTime(int64_t now) override {
        if (ask_ && askBy_ >= 0 && now >= askBy_)
            askAgain(PeerFault::NoAnswer, "no answer from GNOME Shell in " + std::to_string(kAnswerWaitMs / 1000) + " s");
        if (!ask_ && againAt_ >= 0 && now >= againAt_) askState();
    }
    int64_t timeWanted() const override { return ask_ ? askBy_ : againAt_; }
    static int onChanged(sd_bus_message* m, void* self, sd_bus_error*) {
        static_cast<GnomeSource*>(self)->takeState(m);
        return 0;
    }

    sd_bus_slot* changed_ = nullptr;
    sd_bus_slot* ask_ = nullptr; // GetState waiting for its answer
    int64_t askBy_ = -1;         // when it is given up
    int64_t againAt_ = -1;       // when it is asked again
    Retry retry_;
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
