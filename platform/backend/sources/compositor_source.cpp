/*
 * Keeps the windows a compositor has described and answers questions about them. windows_ maps the
 * compositor's key to facts and id, byId_ maps the id back to the key, and every insertion or
 * removal must change both. Reports come in through update, remove, replaceAll and forgetAll,
 * which queue moved and gone events in the caller's `out`. Stacking order and active key are
 * stored apart and may name windows that are not known, so readers look each key up.
 */
#include "backend/sources/compositor_source.h"

#include "backend/cover.h"

#include <cerrno>
#include <cstdio>
#include <set>

namespace pm {

NativeId CompositorSource::idFor(const WindowFacts& w) {
    // An X window keeps its X id, as the X server and the core know it.
    if (NativeId(w.x11).isXWindow()) return NativeId(w.x11);
    // Counted up and not handed out again when a window goes, so a stale id does not come to mean
    // another window.
    return nextId_++;
}

NativeId CompositorSource::activeWindow() {
    auto it = windows_.find(active_);
    return it == windows_.end() ? NativeId() : it->second.id;
}

bool CompositorSource::foreignInfo(NativeId id, ForeignInfo& info) {
    auto key = byId_.find(id);
    if (key == byId_.end()) return false;
    // at() finds its entry as long as the two maps are kept in step.
    const WindowFacts& f = windows_.at(key->second).facts;
    info.frame = logicalToDesktop(f.frame, layout_, root_ ? root_() : SIZEL{0, 0});
    info.mapped = f.shown;
    info.minimized = f.minimized;
    info.covered = f.shown && !f.minimized && covered(key->second);
    if (info.withTitle) info.title = f.title;
    return true;
}

bool CompositorSource::covered(const std::string& key) const {
    auto at = std::find(stacking_.begin(), stacking_.end(), key);
    if (at == stacking_.end()) return false;
    // Logical coordinates, y down: only overlaps matter here. The facts are
    // cut to screen coordinates when read, so the sums fit.
    auto rect = [](const LogicalRect& r) {
        return RECTL{LONG(r.x), LONG(r.y), LONG(r.x + r.cx), LONG(r.y + r.cy)};
    };
    // `left` holds the parts still visible, and each window above cuts its frame out of them. Two
    // windows that cover x 0 to 50 and 50 to 100 of a window 100 wide hide it together, though
    // neither does alone.
    std::vector<RECTL> left{rect(windows_.at(key).facts.frame)};
    for (auto above = std::next(at); above != stacking_.end(); ++above) {
        auto it = windows_.find(*above);
        // Skips keys of windows that are gone or not yet described, and a repeated key, which
        // would otherwise let the window hide itself.
        if (it == windows_.end() || *above == key) continue;
        const WindowFacts& o = it->second.facts;
        if (!o.shown || o.minimized || (ours_ && ours_(it->second.id))) continue;
        if (cutAway(left, rect(o.frame))) return true;
    }
    return false;
}

const WindowFacts* CompositorSource::facts(const std::string& key) const {
    auto it = windows_.find(key);
    return it == windows_.end() ? nullptr : &it->second.facts;
}

void CompositorSource::update(const WindowFacts& w, std::deque<BackendEvent>& out) {
    auto it = windows_.find(w.key);
    // A window that XWayland shows under another X id now is another window.
    if (it != windows_.end() && w.x11 && it->second.id != NativeId(w.x11)) {
        // The entry leaves both maps and is then inserted below like a new one. Facts that carry
        // no X id do not come here: the window keeps the id it has.
        byId_.erase(it->second.id);
        windows_.erase(it);
        it = windows_.end();
    }
    if (it == windows_.end()) {
        Entry e;
        e.facts = w;
        e.id = idFor(w);
        // Two keys for one X window: the newer description holds.
        if (auto old = byId_.find(e.id); old != byId_.end()) windows_.erase(old->second);
        byId_[e.id] = w.key;
        windows_.emplace(w.key, std::move(e));
        return;
    }
    const LogicalRect& was = it->second.facts.frame;
    // A change of size counts as a move too; new titles or states are stored without an event.
    bool moved = was.x != w.frame.x || was.y != w.frame.y || was.cx != w.frame.cx || was.cy != w.frame.cy;
    it->second.facts = w;
    // Said at once, so that what sits on the window follows in this step.
    if (moved) {
        BackendEvent ev;
        ev.type = BackendEvent::Type::ForeignMoved;
        ev.window = it->second.id;
        out.push_back(ev);
    }
}

void CompositorSource::setActive(const std::string& key) { active_ = key; }

void CompositorSource::gone(std::map<std::string, Entry>::iterator it, std::deque<BackendEvent>& out) {
    BackendEvent ev;
    ev.type = BackendEvent::Type::ForeignGone;
    // The id is read before the entry is erased, as the event is all that still carries it.
    ev.window = it->second.id;
    out.push_back(ev);
    byId_.erase(it->second.id);
    if (it->first == active_) active_.clear();
    windows_.erase(it);
}

void CompositorSource::remove(const std::string& key, std::deque<BackendEvent>& out) {
    if (auto it = windows_.find(key); it != windows_.end()) gone(it, out);
}

void CompositorSource::replaceAll(const std::vector<WindowFacts>& windows, const std::string& active,
                                  std::deque<BackendEvent>& out) {
    std::set<std::string> listed;
    for (const WindowFacts& w : windows) listed.insert(w.key);
    for (auto it = windows_.begin(); it != windows_.end();) {
        // Taken beforehand, because gone() erases the entry `it` points to; other map iterators
        // stay valid.
        auto next = std::next(it);
        if (!listed.count(it->first)) gone(it, out);
        it = next;
    }
    for (const WindowFacts& w : windows) update(w, out);
    // An active key that the listing does not contain leaves no window active.
    active_ = windows_.count(active) ? active : std::string();
}

void CompositorSource::forgetAll(std::deque<BackendEvent>& out) {
    while (!windows_.empty()) gone(windows_.begin(), out);
    active_.clear();
}

void FaultNotes::note(PeerFault kind, const std::string& words) {
    // One bit per kind, Gone being 1 << 3 = 8. The words are not compared, so a second fault of
    // the same kind stays silent even with another text.
    unsigned bit = 1u << unsigned(kind);
    if (said_ & bit) return;
    said_ |= bit;
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, source_, words.c_str());
}

} // namespace pm
