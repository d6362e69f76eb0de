// KDE Plasma: a small KWin script (desktop/kwin/perchkin.js) loaded over
// D-Bus (org.kde.KWin /Scripting: loadScript, then start) reports every
// activation and every change of a window to an object of ours. Nothing is
// asked of KWin while it runs. The script is unloaded when Perchkin ends,
// and loaded again when KWin comes back after going away.
#include "backend/sources/bus_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pm {

extern const char* const kKWinScript; // made by the build from desktop/kwin/perchkin.js

namespace {

constexpr const char* kPlugin = "perchkin";
constexpr uint64_t kEndingWaitUs = 500000;

int ignoreReply(sd_bus_message*, void*, sd_bus_error*) { return 0; }

class KWinSource : public BusSource {
  public:
    KWinSource(RootSize root, sd_bus* bus) : BusSource(std::move(root), bus, "org.kde.KWin") {}
    ~KWinSource() override {
        if (connected()) unload(true);
        if (!scriptPath_.empty()) unlink(scriptPath_.c_str());
        sdBus().slot_unref(object_);
    }
    const char* name() const override { return "kwin"; }

    bool start() {
        static sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_END, // the start, filled in below
            SD_BUS_METHOD("Update", "s", "", onUpdate, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        setVtableStart(vtable[0]);
        if (sdBus().add_object_vtable(bus_, &object_, kFactsPath, kFactsInterface, vtable, this) < 0) return false;
        const char* unique = nullptr;
        if (sdBus().get_unique_name(bus_, &unique) < 0 || !unique) return false;
        return writeScript(unique) && watchPeer();
    }

  private:
    // The script, with our bus name in it, in a file of ours that KWin reads.
    bool writeScript(const char* busName) {
        std::string text = kKWinScript;
        const std::string mark = "@PERCHKIN_BUS_NAME@";
        if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), busName);
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        std::string path = std::string(run && *run ? run : "/tmp") + "/perchkin-kwin-XXXXXX.js";
        int fd = mkstemps(path.data(), 3);
        if (fd < 0) return false;
        bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        if (!ok) {
            unlink(path.c_str());
            return false;
        }
        scriptPath_ = path;
        return true;
    }
    void call(const char* member, const char* sig, const char* a, const char* b) {
        sd_bus_message* m = newCall(bus_, peer_.c_str(), "/Scripting", "org.kde.kwin.Scripting", member);
        if (!m) return;
        int r = b ? sdBus().message_append(m, sig, a, b) : a ? sdBus().message_append(m, sig, a) : 0;
        if (r >= 0) sdBus().call_async(bus_, nullptr, m, ignoreReply, nullptr, 0);
        sdBus().message_unref(m);
    }
    // One of ours left loaded by a Perchkin that was killed goes first.
    void peerAppeared() override {
        unload(false);
        call("loadScript", "ss", scriptPath_.c_str(), kPlugin);
        call("start", "", nullptr, nullptr);
    }
    // Ending, KWin's answer is waited for briefly: a call still unread when
    // we hang up may be dropped, and a KWin that hangs must not hold us up.
    void unload(bool ending) {
        if (!ending) {
            call("unloadScript", "s", kPlugin, nullptr);
            return;
        }
        sd_bus_message* m = newCall(bus_, peer_.c_str(), "/Scripting", "org.kde.kwin.Scripting", "unloadScript");
        if (!m) return;
        sd_bus_error err = SD_BUS_ERROR_NULL;
        if (sdBus().message_append(m, "s", kPlugin) >= 0) sdBus().call(bus_, m, kEndingWaitUs, &err, nullptr);
        sdBus().error_free(&err);
        sdBus().message_unref(m);
    }
    static int onUpdate(sd_bus_message* m, void* self, sd_bus_error*) {
        const char* text = nullptr;
        if (sdBus().message_read(m, "s", &text) >= 0 && text) static_cast<KWinSource*>(self)->report(text);
        return sdBus().reply_method_return(m, "");
    }

    sd_bus_slot* object_ = nullptr;
    std::string scriptPath_;
};

} // namespace

std::unique_ptr<WindowSource> createKWinSource(RootSize root, std::string& notice) {
    if (!openSdBus(notice)) return nullptr;
    sd_bus* bus = nullptr;
    if (sdBus().open_user(&bus) < 0) {
        notice = "no session bus to reach KWin";
        return nullptr;
    }
    auto source = std::make_unique<KWinSource>(std::move(root), bus);
    if (!source->start()) {
        notice = "KWin cannot be followed over D-Bus";
        return nullptr;
    }
    return source;
}

} // namespace pm
