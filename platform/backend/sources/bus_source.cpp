/*
 * Feeds the window table of a compositor source from a session-bus connection. The program's loop
 * polls what watch() adds, sleeps no longer than deadline() and then calls dispatch(), which lets
 * sd-bus run the callbacks. Those follow the peer's bus name and, through report(), turn JSON into
 * changes of the window table. Events raised on the way collect in said_ and leave only at the end
 * of dispatch(). Once the connection itself fails, broken_ stays set and the bus is not read
 * again.
 */
#include "backend/sources/bus_source.h"
#include "backend/sources/json_facts.h"

#include <cstring>

namespace pm {

using namespace json_facts;

namespace {
// More windows than any desktop shows: a longer order is cut, not trusted.
constexpr size_t kMaxStacked = 4096;
} // namespace

// Null when the message cannot be made; otherwise the caller owns it and must unref it, also after
// sending.
sd_bus_message* newCall(sd_bus* bus, const char* dest, const char* path, const char* iface, const char* member) {
    sd_bus_message* m = nullptr;
    if (sdBus().message_new_method_call(bus, &m, dest, path, iface, member) < 0) return nullptr;
    sdBus().message_set_auto_start(m, 0);
    return m;
}

namespace {
// Messages handled in one turn of the program's loop; the rest wait for the next.
constexpr int kMessagesPerTurn = 64;
} // namespace

BusSource::BusSource(RootSize root, sd_bus* bus, std::string peer, const char* source)
    : CompositorSource(std::move(root)), bus_(bus), peer_(std::move(peer)), faults_(source) {}

// The slots go before the bus, since their callbacks hold `this`. A derived class's own slots are
// released earlier still, in its destructor, while the bus is open.
BusSource::~BusSource() {
    sdBus().slot_unref(ownerMatch_);
    sdBus().slot_unref(ownerCall_);
    sdBus().flush_close_unref(bus_);
}

bool BusSource::watchPeer() {
    std::string rule = "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                       "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
                       peer_ + "'";
    // The match is placed before the owner is asked for, so a peer that arrives between the two is
    // not missed. It may then be told twice, by signal and by reply, so peerAppeared must bear a
    // second call.
    if (sdBus().add_match_async(bus_, &ownerMatch_, rule.c_str(), ownerChanged, nullptr, this) < 0) return false;
    // Whether it is there already.
    sd_bus_message* m = newCall(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "GetNameOwner");
    if (!m) return false;
    bool ok = sdBus().message_append(m, "s", peer_.c_str()) >= 0 &&
              sdBus().call_async(bus_, &ownerCall_, m, ownerKnown, this, 0) >= 0;
    sdBus().message_unref(m);
    return ok;
}

// An error reply of whatever kind counts as the peer being absent; the match set up in watchPeer
// then tells when it comes.
int BusSource::ownerKnown(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* s = static_cast<BusSource*>(self);
    s->ownerCall_ = sdBus().slot_unref(s->ownerCall_);
    if (!sdBus().message_is_method_error(m, nullptr)) {
        s->setConnected(true);
        s->peerAppeared();
    } else {
        s->faults_.note(PeerFault::Missing, s->peer_ + " is not on the session bus; waiting for it");
    }
    return 0;
}

int BusSource::ownerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* s = static_cast<BusSource*>(self);
    const char *name = nullptr, *from = nullptr, *to = nullptr;
    if (sdBus().message_read(m, "sss", &name, &from, &to) < 0 || !name || s->peer_ != name) return 0;
    // A name passed straight from one owner to another carries both: the old windows are forgotten
    // first, then the new owner is started with.
    if (from && *from) s->peerGone();
    if (to && *to) {
        s->setConnected(true);
        s->peerAppeared();
    }
    return 0;
}

void BusSource::peerGone() {
    if (connected()) faults_.note(PeerFault::Gone, peer_ + " left the session bus; waiting for it to come back");
    setConnected(false);
    // Queues a ForeignGone for each known window, which the dispatch under way hands out.
    forgetAll(said_);
}

// Looks at most one byte past the limit: a longer text gets the length 2097153, just enough for
// the other report() to refuse it without reading to its end.
void BusSource::report(const char* reportText) { report(std::string_view(reportText, strnlen(reportText, kMaxReport + 1))); }

// Each member is optional, so one report may be a full listing or a single change. Too long a text
// becomes a discarded value and is refused like one that is no object.
void BusSource::report(std::string_view reportText) {
    json r = reportText.size() > kMaxReport ? json(json::value_t::discarded) : parse(reportText);
    if (!r.is_object()) {
        faults_.note(PeerFault::BadAnswer, "a report that cannot be read (no JSON object, nested too deep, or over " +
                                               std::to_string(kMaxReport >> 20) + " MiB)");
        return;
    }
    auto factsOf = [](const json& j) {
        WindowFacts w;
        w.key = text(j, "id");
        unsigned long long x11 = id(j, "x11");
        w.x11 = NativeId(x11).isXWindow() ? (unsigned long)x11 : 0;
        w.frame = LogicalRect{number(j, "x"), number(j, "y"), number(j, "width"), number(j, "height")};
        w.minimized = flag(j, "minimized");
        w.shown = flag(j, "shown", true);
        w.title = text(j, "title");
        return w;
    };
    if (const json* d = member(r, "desktop"))
        setLayout(LogicalRect{number(*d, "x"), number(*d, "y"), number(*d, "width"), number(*d, "height")});
    if (const json* all = member(r, "windows"); all && all->is_array()) {
        // Entries without an id are dropped, as the id is the key of the table. An empty array
        // still counts as a listing and removes every window.
        std::vector<WindowFacts> list;
        for (const json& w : *all)
            if (WindowFacts f = factsOf(w); !f.key.empty()) list.push_back(f);
        replaceAll(list, text(r, "active"), said_);
    }
    if (const json* w = member(r, "window"); w && w->is_object())
        if (WindowFacts f = factsOf(*w); !f.key.empty()) update(f, said_);
    if (std::string closed = text(r, "closed"); !closed.empty()) remove(closed, said_);
    if (const json* a = member(r, "active"); a && a->is_string()) setActive(a->get<std::string>());
    if (const json* order = member(r, "stacking"); order && order->is_array()) {
        std::vector<std::string> keys;
        for (const json& k : *order)
            if (k.is_string() && keys.size() < kMaxStacked) keys.push_back(k.get<std::string>());
        setStacking(std::move(keys));
    }
}

void BusSource::watch(std::vector<pollfd>& fds) {
    // A dead connection is no longer polled.
    if (broken_) return;
    int fd = sdBus().get_fd(bus_);
    int events = sdBus().get_events(bus_);
    if (fd >= 0 && events >= 0) fds.push_back(pollfd{fd, short(events), 0});
}

int64_t BusSource::deadline() const {
    int64_t own = timeWanted();
    if (broken_) return own;
    // Messages sd-bus has already read into its queue do not make the descriptor readable, so the
    // loop must not sleep on them.
    if (more_) return 0;
    uint64_t usec = 0;
    if (sdBus().get_timeout(bus_, &usec) < 0 || usec == UINT64_MAX) return own;
    // Rounded up, so that the loop does not wake before sd-bus has anything to do: 1500 us gives
    // (1500 + 999) / 1000 = 2 ms, not 1.
    return earlier(own, int64_t((usec + 999) / 1000)); // CLOCK_MONOTONIC, as the backend's clock
}

void BusSource::dispatch(const std::vector<pollfd>&, int64_t now, std::deque<BackendEvent>& out) {
    now_ = now;
    if (!broken_) {
        int r = 0;
        int handled = 0;
        while (handled < kMessagesPerTurn && (r = sdBus().process(bus_, nullptr)) > 0)
            ++handled;
        // A full turn of 64 may have left messages behind; fewer means that process() ran dry or
        // failed.
        more_ = handled == kMessagesPerTurn;
        // The session bus itself is gone: the session ends; nothing more to follow.
        if (r < 0) {
            // Noted before peerGone(), whose own note is of the same kind and so stays unsaid.
            faults_.note(PeerFault::Gone, "the session bus connection was lost; windows are no longer followed");
            broken_ = true;
            more_ = false;
            peerGone();
        }
    }
    // Timers come after the bus, so an answer read in this turn can cancel its timeout first.
    if (!broken_) onTime(now);
    // Also done when the bus has just broken: the windows forgotten above still have to be
    // reported.
    for (BackendEvent& e : said_) out.push_back(e);
    said_.clear();
}

} // namespace pm
