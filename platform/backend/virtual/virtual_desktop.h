// The virtual desktop: a whole desktop in memory. Other applications' windows
// are records with a frame rectangle, title and state; ours keep the pixels
// presented to them; time is a counter that jumps to the next deadline.
#pragma once

#include "backend/backend.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace pm {

class VirtualDesktop : public Backend {
  public:
    VirtualDesktop(LONG cx, LONG cy);

    // Backend
    SIZEL screenSize() override { return screen_; }
    NativeId createWindow(NativeKind kind, const std::string& title, NativeId picture) override;
    void destroyWindow(NativeId id) override;
    void setTitle(NativeId id, const std::string& title) override;
    void setMouseThrough(NativeId id, bool through) override;
    void applyBatch(const std::vector<WindowConfig>& changes) override;
    void present(NativeId id, const Surface& pixels, const RECTL& damage) override;
    void setCursor(const CursorImage* image) override;
    bool grabPointer(bool grab) override;
    bool grabKeyboard(bool grab) override;
    POINTL pointerPos() override { return pointer_; }
    void setPointerPos(POINTL pos) override;
    NativeId activeWindow() override;
    bool foreignInfo(NativeId id, ForeignInfo& info) override;
    NativeId windowAbove(NativeId id) override;
    void setTaskEntry(NativeId owner, const std::string& title, const CursorImage* icon) override;
    void removeTaskEntry(NativeId owner) override;
    int64_t now() override { return clock_; }
    bool pollEvent(BackendEvent& ev) override;
    bool wait(int64_t deadline) override;
    bool claimInstance(const std::string& name) override;
    std::vector<RECTL> monitors() override {
        return monitors_.empty() ? Backend::monitors() : monitors_;
    }
    std::vector<RECTL> monitors_;

    // Scripting, for tests and the demo.
    struct Win {
        NativeId id = 0;
        bool ours = false;
        NativeKind kind = NativeKind::Plain;
        NativeId picture = 0; // the picture it is a piece of; pieces stack as one
        std::string title;
        RECTL rect{};
        bool mapped = false;
        bool minimized = false;
        bool mouseThrough = false; // ours only: the mouse goes to what lies under it
        Surface pixels;            // ours only
        // Whether others cover it, as of `coveredAt` (a value of changes_).
        mutable uint64_t coveredAt = 0;
        mutable bool covered = false;
    };
    NativeId createForeign(const std::string& title, const RECTL& frame);
    Win* window(NativeId id);
    bool raise(NativeId id);
    bool activate(NativeId id);
    bool destroyForeign(NativeId id);
    // Says that another application's window moved or changed its size.
    void foreignMoved(NativeId id);
    void at(int64_t when, std::function<void()> action);
    void movePointer(POINTL pos);
    void button(int button, bool down);
    void key(USHORT flags, USHORT ch, USHORT vk);
    bool requestClose(size_t taskIndex);

    // Records.
    struct Record {
        ULONG batches = 0;
        ULONG touched = 0;
        ULONG lastBatch = 0;
        ULONG presents = 0;
        ULONG cursorChanges = 0;
    };
    Record record;
    bool cursorIsArrow = true;
    bool grabbed() const { return grabbed_; }
    bool keyboardGrabbed() const { return keyboardGrabbed_; }
    // Another client holds the pointer or keyboard grab until the clock
    // reaches these times: ours fail until then.
    int64_t othersPointerGrabUntil = 0;
    int64_t othersKeyboardGrabUntil = 0;
    struct TaskEntry {
        NativeId owner;
        std::string title;
        bool hasIcon;
    };
    std::vector<TaskEntry> taskEntries;
    // Instance names: held by another (pretended) process, and claimed by us.
    std::set<std::string> heldElsewhere;
    std::set<std::string> claimed;

    Surface composite() const;

  private:
    NativeId topmostAt(POINTL p, bool oursOnly) const;
    static void decorate(Surface& s, const Win& w);
    bool coveredByOthers(const Win& w) const;
    void dialogShown(NativeId id, bool shown);

    SIZEL screen_;
    int64_t clock_ = 0;
    NativeId nextId_ = 0x100;
    std::map<NativeId, Win> windows_;
    std::vector<NativeId> stack_; // bottom first
    // Raised by anything that may move, stack, show or remove a window, so
    // that the coverage asked several times a tick is worked out once.
    uint64_t changes_ = 1;
    NativeId active_ = 0;
    NativeId activeBeforeDialog_ = 0;
    POINTL pointer_{};
    bool grabbed_ = false;
    bool keyboardGrabbed_ = false;
    std::deque<BackendEvent> events_;
    std::multimap<int64_t, std::function<void()>> script_;
};

} // namespace pm
