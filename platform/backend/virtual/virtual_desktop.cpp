/*
 * Keeps a desktop in memory: windows, their stacking order, the active window, the pointer and a
 * clock that wait() moves forward. Calls such as movePointer(), button() and destroyForeign()
 * queue events that pollEvent() hands out in order, while actions given to at() run once wait()
 * brings the clock to their time. windows_ and stack_ must hold the same ids, since walks over the
 * stack look each one up with at(), which throws for a missing id. The stack runs from bottom to
 * top, and composite() paints it in that order.
 */
#include "backend/virtual/virtual_desktop.h"
#include "backend/cover.h"

#include "gpi/gpi_platform.h"

#include <algorithm>

namespace pm {
namespace {
// The left and bottom edges belong to the rectangle, the right and top ones do not, so a point
// where two windows adjoin falls in just one.
bool contains(const RECTL& r, POINTL p) {
    return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

} // namespace

VirtualDesktop::VirtualDesktop(LONG cx, LONG cy)
    : screen_{std::max<LONG>(cx, 1), std::max<LONG>(cy, 1)} {}

NativeId VirtualDesktop::createWindow(NativeKind kind, const std::string& title,
                                      NativeId picture) {
    Win w;
    w.id = nextId_++;
    w.ours = true;
    w.kind = kind;
    w.picture = picture;
    w.title = title;
    windows_[w.id] = w;
    stack_.push_back(w.id);
    ++changes_;
    return w.id;
}

// One earlier active window is remembered: showing a dialog records it, and hiding the dialog
// gives it back if it still exists. Hiding a dialog that is not active changes nothing.
void VirtualDesktop::dialogShown(NativeId id, bool shown) {
    if (shown) {
        // A dialog shown again while active must not record itself, or hiding it would make it
        // active once more.
        if (active_ != id) activeBeforeDialog_ = active_;
        active_ = id;
    } else if (active_ == id) {
        active_ = windows_.count(activeBeforeDialog_) ? activeBeforeDialog_ : NativeId();
    }
}

void VirtualDesktop::destroyWindow(NativeId id) {
    // This comes before active_ is cleared below, since dialogShown() hands the focus back only
    // while the dialog is still active.
    if (Win* w = window(id); w && w->kind == NativeKind::DialogFrame) dialogShown(id, false);
    windows_.erase(id);
    stack_.erase(std::remove(stack_.begin(), stack_.end(), id), stack_.end());
    ++changes_;
    if (active_ == id) active_ = 0;
    removeTaskEntry(id);
}

void VirtualDesktop::setTitle(NativeId id, const std::string& title) {
    if (Win* w = window(id)) w->title = title;
}

void VirtualDesktop::setMouseThrough(NativeId id, bool through) {
    Win* w = window(id);
    if (w && w->ours) w->mouseThrough = through;
}

void VirtualDesktop::applyBatch(const std::vector<WindowConfig>& changes) {
    for (const WindowConfig& c : changes) {
        Win* w = window(c.id);
        if (!w) continue;
        w->rect = c.rect;
        // Compared before mapped is overwritten: only a change of visibility moves the focus, so a
        // batch that merely moves a visible dialog leaves the active window alone.
        if (w->kind == NativeKind::DialogFrame && w->mapped != c.visible)
            dialogShown(c.id, c.visible);
        w->mapped = c.visible;
        if (c.stack == Stack::Keep) continue;
        auto it = std::find(stack_.begin(), stack_.end(), c.id);
        if (it != stack_.end()) stack_.erase(it);
        if (c.stack == Stack::Top) {
            stack_.push_back(c.id);
        } else if (c.stack == Stack::Bottom) {
            stack_.insert(stack_.begin(), c.id);
        } else {
            auto sib = std::find(stack_.begin(), stack_.end(), c.sibling);
            // Inserting at the sibling's place puts the window directly beneath it: with A, B, C
            // from bottom to top, placing C by sibling B gives A, C, B. Without that sibling in
            // the stack the window goes on top.
            stack_.insert(sib == stack_.end() ? stack_.end() : sib, c.id);
        }
    }
    record.batches++;
    record.touched += ULONG(changes.size());
    record.lastBatch = ULONG(changes.size());
}

void VirtualDesktop::present(NativeId id, const Surface& pixels, const RECTL& damage) {
    auto it = windows_.find(id); // pixels only: the coverage stays as it was
    if (it == windows_.end()) return;
    Win* w = &it->second;
    if (w->pixels.cx != pixels.cx || w->pixels.cy != pixels.cy)
        w->pixels.resize(pixels.cx, pixels.cy);
    // Damage is in the window's own pixels and is clamped to the surface: columns -5 to 20 over a
    // width of 10 copy 0 to 9.
    for (LONG y = std::max<LONG>(damage.yBottom, 0); y < std::min(damage.yTop, pixels.cy); ++y)
        for (LONG x = std::max<LONG>(damage.xLeft, 0); x < std::min(damage.xRight, pixels.cx); ++x)
            w->pixels.at(x, y) = pixels.at(x, y);
    record.presents++;
}

void VirtualDesktop::setCursor(const CursorImage* image) {
    cursorIsArrow = image == nullptr;
    record.cursorChanges++;
}

bool VirtualDesktop::grabPointer(bool grab) {
    // While another holds the pointer a new grab fails, but one already held still counts as
    // success. A release goes through regardless.
    if (grab && clock_ < othersPointerGrabUntil) return grabbed_;
    grabbed_ = grab;
    return true;
}

bool VirtualDesktop::grabKeyboard(bool grab) {
    if (grab && clock_ < othersKeyboardGrabUntil) return keyboardGrabbed_;
    keyboardGrabbed_ = grab;
    return true;
}

void VirtualDesktop::setPointerPos(POINTL pos) {
    movePointer(pos);
}

NativeId VirtualDesktop::activeWindow() {
    return windows_.count(active_) ? active_ : NativeId();
}

// Starts from the whole rectangle and cuts away each window above that counts, so two windows that
// each hide one half cover it together.
bool VirtualDesktop::coveredByOthers(const Win& w) const {
    std::vector<RECTL> left{w.rect};
    auto it = std::find(stack_.begin(), stack_.end(), w.id);
    if (it == stack_.end()) return false;
    for (++it; it != stack_.end() && !left.empty(); ++it) {
        const Win& o = windows_.at(*it);
        if (o.ours || !o.mapped || o.minimized)
            continue; // our windows never hide another application's
        cutAway(left, o.rect);
    }
    return left.empty();
}

bool VirtualDesktop::foreignInfo(NativeId id, ForeignInfo& info) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return false;
    const Win* w = &it->second;
    info.frame = w->rect;
    info.mapped = w->mapped;
    info.minimized = w->minimized;
    // The walk over the stack is repeated only when changes_ has moved since the cached answer.
    // The lookup above uses find(), because window() would raise changes_ and defeat the cache.
    if (w->coveredAt != changes_) {
        w->covered = coveredByOthers(*w);
        w->coveredAt = changes_;
    }
    info.covered = w->covered;
    info.title = w->title;
    return true;
}

void VirtualDesktop::setTaskEntry(NativeId owner, const std::string& title,
                                  const CursorImage* icon) {
    for (TaskEntry& e : taskEntries) {
        if (e.owner == owner) {
            e.title = title;
            e.hasIcon = icon != nullptr;
            return;
        }
    }
    taskEntries.push_back({owner, title, icon != nullptr});
}

void VirtualDesktop::removeTaskEntry(NativeId owner) {
    taskEntries.erase(std::remove_if(taskEntries.begin(), taskEntries.end(),
                                     [owner](const TaskEntry& e) { return e.owner == owner; }),
                      taskEntries.end());
}

bool VirtualDesktop::pollEvent(BackendEvent& ev) {
    if (events_.empty()) return false;
    ev = events_.front();
    events_.pop_front();
    return true;
}

// Time is simulated: instead of sleeping, the clock jumps to the deadline or the first scheduled
// action, whichever is earlier. With the clock at 100, a deadline of 500 and an action at 300, it
// stops at 300 and runs that action. Events already queued end the wait without moving the clock.
bool VirtualDesktop::wait(int64_t deadline) {
    if (!events_.empty()) return true;
    bool haveScript = !script_.empty();
    if (deadline < 0 && !haveScript) return false; // nothing could ever wake us
    int64_t target = deadline;
    if (haveScript && (target < 0 || script_.begin()->first < target))
        target = script_.begin()->first;
    // A target already past leaves the clock where it is, so time does not run back.
    if (target > clock_) clock_ = target;
    while (!script_.empty() && script_.begin()->first <= clock_) {
        // The action is taken out before it runs, because it may call at() itself; what it
        // schedules for a time already reached runs in this same loop.
        auto action = std::move(script_.begin()->second);
        script_.erase(script_.begin());
        action();
    }
    return true;
}

NativeId VirtualDesktop::createForeign(const std::string& title, const RECTL& frame) {
    Win w;
    w.id = nextId_++;
    w.title = title;
    w.rect = frame;
    w.mapped = true;
    windows_[w.id] = w;
    stack_.push_back(w.id);
    ++changes_;
    return w.id;
}

// Each call counts as a change, even for an unknown id, so code that only reads should search
// windows_ itself.
VirtualDesktop::Win* VirtualDesktop::window(NativeId id) {
    ++changes_; // the caller may change what it gets
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

bool VirtualDesktop::raise(NativeId id) {
    auto it = std::find(stack_.begin(), stack_.end(), id);
    if (it == stack_.end()) return false;
    stack_.erase(it);
    stack_.push_back(id);
    ++changes_;
    return true;
}

NativeId VirtualDesktop::windowAbove(NativeId id) {
    auto it = std::find(stack_.begin(), stack_.end(), id);
    if (it == stack_.end()) return 0;
    for (++it; it != stack_.end(); ++it) {
        const Win& w = windows_.at(*it);
        if (w.mapped && !w.minimized) return w.id;
    }
    return 0;
}

bool VirtualDesktop::activate(NativeId id) {
    // Id 0 passes without a lookup and leaves no window active.
    if (id && !window(id)) return false;
    active_ = id;
    return true;
}

bool VirtualDesktop::destroyForeign(NativeId id) {
    Win* w = window(id);
    if (!w || w->ours) return false;
    // The window is erased before the event is queued, so foreignInfo() already returns false when
    // the program reads it.
    destroyWindow(id);
    BackendEvent ev;
    ev.type = BackendEvent::Type::ForeignGone;
    ev.window = id;
    events_.push_back(ev);
    return true;
}

void VirtualDesktop::foreignMoved(NativeId id) {
    BackendEvent ev;
    ev.type = BackendEvent::Type::ForeignMoved;
    ev.window = id;
    events_.push_back(ev);
}

void VirtualDesktop::at(int64_t when, std::function<void()> action) {
    script_.emplace(when, std::move(action));
}

// Gives the id of the program's window at the point, or 0 when another application's window lies
// above it. With oursOnly those are looked through, so a window of ours beneath one is still
// found.
NativeId VirtualDesktop::topmostAt(POINTL p, bool oursOnly) const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        const Win& w = windows_.at(*it);
        if (!w.mapped || w.minimized || w.mouseThrough || !contains(w.rect, p)) continue;
        if (w.ours || !oursOnly) return w.ours ? w.id : NativeId();
    }
    return 0;
}

void VirtualDesktop::movePointer(POINTL pos) {
    pointer_ = pos;
    BackendEvent ev;
    ev.type = BackendEvent::Type::PointerMove;
    ev.pos = pos;
    ev.window = topmostAt(pos, false);
    events_.push_back(ev);
}

void VirtualDesktop::button(int b, bool down) {
    BackendEvent ev;
    ev.type = down ? BackendEvent::Type::ButtonDown : BackendEvent::Type::ButtonUp;
    ev.pos = pointer_;
    ev.button = b;
    ev.window = topmostAt(pointer_, false);
    events_.push_back(ev);
}

void VirtualDesktop::key(USHORT flags, USHORT ch, USHORT vk) {
    BackendEvent ev;
    ev.type = BackendEvent::Type::Key;
    ev.keyFlags = flags;
    ev.character = ch;
    ev.virtualKey = vk;
    events_.push_back(ev);
}

bool VirtualDesktop::requestClose(size_t taskIndex) {
    // The index is a position in taskEntries, which shifts when an earlier entry is removed.
    if (taskIndex >= taskEntries.size()) return false;
    BackendEvent ev;
    ev.type = BackendEvent::Type::CloseRequest;
    ev.window = taskEntries[taskIndex].owner;
    events_.push_back(ev);
    return true;
}

bool VirtualDesktop::claimInstance(const std::string& name) {
    if (heldElsewhere.count(name)) return false;
    claimed.insert(name);
    return true;
}

// What a window manager puts round a dialog: a border and a title bar with
// the title, in the platform's light theme.
void VirtualDesktop::decorate(Surface& s, const Win& w) {
    constexpr LONG kBar = 30;
    constexpr uint32_t kFrame = 0x8C9096, kBarColor = 0xE9ECEF, kText = 0x1F1F1F;
    const RECTL& r = w.rect;
    RECTL outer{r.xLeft - 1, r.yBottom - 1, r.xRight + 1, r.yTop + kBar + 1};
    for (LONG y = std::max<LONG>(outer.yBottom, 0); y < std::min(outer.yTop, s.cy); ++y)
        for (LONG x = std::max<LONG>(outer.xLeft, 0); x < std::min(outer.xRight, s.cx); ++x) {
            bool edge = x == outer.xLeft || x == outer.xRight - 1 || y == outer.yBottom ||
                        y == outer.yTop - 1;
            // This fills the window's own area too, so composite() must copy the window's pixels
            // after decorate(), not before.
            s.at(x, y) = edge ? kFrame : kBarColor;
        }
    RECTL clip{0, 0, s.cx, s.cy};
    HPS hps = gpiCreateSurfacePS(&s, POINTL{0, 0}, clip);
    if (!hps) return;
    SystemFontMetrics fm = gpiSystemFontMetrics();
    // Centres the text in the bar: with ascender 12 and descender 4 the baseline lies (30 - 16) /
    // 2 + 4 = 11 above r.yTop.
    LONG base = r.yTop + (kBar - fm.ascender - fm.descender) / 2 + fm.descender;
    gpiDrawSystemText(hps, r.xLeft + 12, base, w.title.data(), w.title.size(), LONG(kText));
    // The close box the desktop offers.
    LONG cx = r.xRight - 20, cy = r.yTop + kBar / 2;
    for (LONG d = -4; d <= 4; ++d)
        for (LONG t = 0; t < 2; ++t) {
            if (s.contains(cx + d + t, cy + d)) s.at(cx + d + t, cy + d) = kText;
            if (s.contains(cx + d + t, cy - d)) s.at(cx + d + t, cy - d) = kText;
        }
    gpiDestroySurfacePS(hps);
}

Surface VirtualDesktop::composite() const {
    constexpr uint32_t kDesktop = 0x3A6EA5, kBody = 0xC0C0C0, kBorder = 0x000000;
    constexpr uint32_t kTitleActive = 0x000080, kTitle = 0x808080;
    constexpr LONG kTitleHeight = 18;
    Surface s(screen_.cx, screen_.cy, kDesktop);
    auto fill = [&](RECTL r, uint32_t c) {
        for (LONG y = std::max<LONG>(r.yBottom, 0); y < std::min(r.yTop, s.cy); ++y)
            for (LONG x = std::max<LONG>(r.xLeft, 0); x < std::min(r.xRight, s.cx); ++x)
                s.at(x, y) = c;
    };
    for (NativeId id : stack_) {
        const Win& w = windows_.at(id);
        if (!w.mapped || w.minimized) continue;
        const RECTL& r = w.rect;
        if (w.ours && w.kind == NativeKind::DialogFrame) decorate(s, w);
        if (w.ours) {
            // The smaller of picture and frame bounds the copy, since a window may have been
            // resized and not yet presented at its new size.
            for (LONG y = 0; y < std::min(w.pixels.cy, r.yTop - r.yBottom); ++y)
                for (LONG x = 0; x < std::min(w.pixels.cx, r.xRight - r.xLeft); ++x)
                    if (s.contains(r.xLeft + x, r.yBottom + y))
                        s.at(r.xLeft + x, r.yBottom + y) = w.pixels.at(x, y);
            continue;
        }
        // Each fill paints over the one before, leaving a border one pixel wide. With r.yTop at
        // 100 the title strip takes rows 81 to 98.
        fill(r, kBorder);
        fill({r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, kBody);
        fill({r.xLeft + 1, r.yTop - 1 - kTitleHeight, r.xRight - 1, r.yTop - 1},
             id == active_ ? kTitleActive : kTitle);
    }
    return s;
}

} // namespace pm
