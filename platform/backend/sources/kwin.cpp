// KDE Plasma: a small KWin script (desktop/kwin/perchkin.js) loaded over
// D-Bus (org.kde.KWin /Scripting: loadScript, then start) reports every
// activation and every change of a window to an object of ours. Nothing is
// asked of KWin while it runs. The script is unloaded when Perchkin ends,
// and loaded again when KWin comes back after going away.
#include "backend/sources/bus_source.h"
#include "backend/sources/script_files.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pm {

extern const char* const kKWinScript; // made by the build from desktop/kwin/perchkin.js

namespace {

constexpr const char* kPlugin = "perchkin";
constexpr uint64_t kEndingWaitUs = 500000;

class KWinSource : public BusSource {
  public:
    KWinSource(RootSize root, sd_bus* bus) : BusSource(std::move(root), bus, "org.kde.KWin", "kwin") {}
    ~KWinSource() override {
        sdBus().slot_unref(call_);
        if (connected()) unloadEnding();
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
    // Loading the script: one call to KWin at a time, each waiting for the
    // answer of the one before.
    enum class Step { Unload, Load, Start };

    // The script, with our bus name in it, in a file of ours that KWin
    // reads; those left by Perchkins that were killed go first.
    bool writeScript(const char* busName) {
        std::string text = kKWinScript;
        const std::string mark = "@PERCHKIN_BUS_NAME@";
        if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), busName);
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        std::string folder = run && *run ? run : "/tmp";
        removeStaleScriptFiles(folder);
        scriptPath_ = writeScriptFile(folder, text);
        return !scriptPath_.empty();
    }
    // A script of ours left loaded by a Perchkin that was killed is
    // unloaded first; KWin refuses to load one of the same name until it
    // has let the old one go.
    void peerAppeared() override { ask(Step::Unload); }
    void peerGone() override {
        call_ = sdBus().slot_unref(call_);
        askBy_ = againAt_ = -1;
        BusSource::peerGone();
    }
    void ask(Step step) {
        call_ = sdBus().slot_unref(call_);
        step_ = step;
        askBy_ = -1;
        static const char* const members[] = {"unloadScript", "loadScript", "start"};
        sd_bus_message* m = newCall(bus_, peer_.c_str(), "/Scripting", "org.kde.kwin.Scripting", members[int(step)]);
        int r = !m                   ? -1
                : step == Step::Unload ? sdBus().message_append(m, "s", kPlugin)
                : step == Step::Load   ? sdBus().message_append(m, "ss", scriptPath_.c_str(), kPlugin)
                                       : 0;
        if (r >= 0) r = sdBus().call_async(bus_, &call_, m, onAnswer, this, 0);
        sdBus().message_unref(m);
        if (r < 0) again(step, PeerFault::Gone, "cannot call KWin over D-Bus");
        else askBy_ = now_ + kAnswerWaitMs;
    }
    // This step again, after a wait that grows while KWin does not load it.
    void again(Step step, PeerFault fault, const std::string& why) {
        faults_.note(fault, why + "; trying again");
        call_ = sdBus().slot_unref(call_);
        askBy_ = -1;
        retry_.failed(now_);
        againAt_ = retry_.at();
        step_ = step;
    }
    static int onAnswer(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* s = static_cast<KWinSource*>(self);
        s->call_ = sdBus().slot_unref(s->call_);
        s->askBy_ = -1;
        bool error = sdBus().message_is_method_error(m, nullptr);
        switch (s->step_) {
        case Step::Unload:
            // Whether one was loaded or not, ours comes next.
            s->ask(Step::Load);
            break;
        case Step::Load: {
            int32_t id = -1;
            if (error || sdBus().message_read(m, "i", &id) < 0)
                s->again(Step::Load, PeerFault::BadAnswer, "KWin did not load the script");
            else if (id < 0)
                s->again(Step::Load, PeerFault::BadAnswer,
                         "KWin refused the script (loadScript answered -1: it still lists one of that name)");
            else
                s->ask(Step::Start);
            break;
        }
        case Step::Start:
            if (error) s->again(Step::Start, PeerFault::BadAnswer, "KWin did not start the script");
            else s->retry_.answered(s->now_);
            break;
        }
        return 0;
    }
    void onTime(int64_t now) override {
        if (call_ && askBy_ >= 0 && now >= askBy_)
            again(step_, PeerFault::NoAnswer, "no answer from KWin in " + std::to_string(kAnswerWaitMs / 1000) + " s");
        if (!call_ && againAt_ >= 0 && now >= againAt_) {
            againAt_ = -1;
            ask(step_);
        }
    }
    int64_t timeWanted() const override { return call_ ? askBy_ : againAt_; }
    // Ending, KWin's answer is waited for briefly: a call still unread when
    // we hang up may be dropped, and a KWin that hangs must not hold us up.
    void unloadEnding() {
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
    sd_bus_slot* call_ = nullptr; // the call waiting for KWin's answer
    Step step_ = Step::Unload;
    int64_t askBy_ = -1;   // when that call is given up
    int64_t againAt_ = -1; // when step_ is asked again
    Retry retry_;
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
