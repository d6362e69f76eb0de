// What the KWin and GNOME Shell sources share: a session-bus connection (sd-bus) waited on with
// the display, reports of window facts in JSON from a script or extension
// inside the compositor, and a watch on the compositor's bus name, so that
// the source hides when it goes and starts again when it comes back.
#pragma once

#include "backend/sources/bus_library.h"
#include "backend/sources/compositor_source.h"

#include <string>
#include <string_view>

namespace pm {

// The object a script inside the compositor reports to, or that an
// extension inside it serves.
constexpr const char* kFactsPath = "/org/perchkin/Windows";
constexpr const char* kFactsInterface = "org.perchkin.Windows";
// The longest report read: every window of a desktop takes a small part of it.
constexpr size_t kMaxReport = size_t(2) << 20;

class BusSource : public CompositorSource {
  public:
    // `source` names the source in what is said on standard error.
    BusSource(RootSize root, sd_bus* bus, std::string peer, const char* source);
    ~BusSource() override;

    void watch(std::vector<pollfd>& fds) override;
    int64_t deadline() const override;
    void dispatch(const std::vector<pollfd>& ready, int64_t now, std::deque<BackendEvent>& out) override;

  protected:
    // Starts following the peer's bus name; peerAppeared comes when it owns it.
    bool watchPeer();
    virtual void peerAppeared() = 0;
    virtual void peerGone();
    // A report of window facts, as desktop/README.md describes them: as
    // D-Bus hands it, of any length, or as text already bounded.
    void report(const char* reportText);
    void report(std::string_view reportText);
    // What a source does on its own clock, after the bus was read: `now`
    // is the time that dispatch was given. The moment it wants that done
    // though nothing comes over the bus (-1: none).
    virtual void onTime(int64_t now) { (void)now; }
    virtual int64_t timeWanted() const { return -1; }

    sd_bus* bus_;
    std::string peer_; // the compositor's well-known bus name
    FaultNotes faults_;
    int64_t now_ = 0; // the time of the dispatch under way

  private:
    static int ownerChanged(sd_bus_message* m, void* self, sd_bus_error* err);
    static int ownerKnown(sd_bus_message* m, void* self, sd_bus_error* err);
    sd_bus_slot* ownerMatch_ = nullptr;
    sd_bus_slot* ownerCall_ = nullptr;
    std::deque<BackendEvent> said_; // windows gone or moved since the last dispatch
    bool broken_ = false;
    bool more_ = false; // messages were left for the next turn
};

// A method call that never starts a service that is not running.
sd_bus_message* newCall(sd_bus* bus, const char* dest, const char* path, const char* iface, const char* member);

} // namespace pm
