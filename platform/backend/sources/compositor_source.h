// What every compositor source shares: the windows as the compositor last
// described them, their ids, the wait before asking a failing peer again,
// and what is said when it fails.
#pragma once

#include "backend/sources/window_source.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pm {

// One window as a compositor describes it.
struct WindowFacts {
    std::string key;          // the compositor's name for it
    unsigned long x11 = 0;    // its X window when XWayland shows it, else 0
    LogicalRect frame{};      // title bar and border included
    bool shown = true;        // mapped and on a workspace that is shown
    bool minimized = false;
    std::string title;
};

class CompositorSource : public WindowSource {
  public:
    explicit CompositorSource(RootSize root) : root_(std::move(root)) {}
    NativeId activeWindow() override;
    bool foreignInfo(NativeId id, ForeignInfo& info) override;
    bool connected() const override { return connected_; }

    // How many windows are known, for tests.
    size_t windowCount() const { return windows_.size(); }
    // Our own windows (menus, dialogs) never hide another application's.
    void setOwnWindows(std::function<bool(NativeId)> ours) override { ours_ = std::move(ours); }

  protected:
    // A complete listing: windows no longer in it are gone. `active` is the
    // key of the active window, empty for none.
    void replaceAll(const std::vector<WindowFacts>& windows, const std::string& active,
                    std::deque<BackendEvent>& out);
    void update(const WindowFacts& w, std::deque<BackendEvent>& out); // a move is said in `out`
    void setActive(const std::string& key);
    void remove(const std::string& key, std::deque<BackendEvent>& out);
    // The peer went away: nothing is known any more, so nothing is shown.
    void forgetAll(std::deque<BackendEvent>& out);
    void setLayout(const LogicalRect& layout) { layout_ = layout; }
    // The compositor's stacking order, bottom first: what tells a window
    // that others hide entirely. Windows it leaves out hide nothing and
    // count as seen.
    void setStacking(std::vector<std::string> keys) { stacking_ = std::move(keys); }
    void setConnected(bool c) { connected_ = c; }
    const std::string& activeKey() const { return active_; }
    const WindowFacts* facts(const std::string& key) const;

  private:
    struct Entry {
        WindowFacts facts;
        NativeId id = 0;
    };
    NativeId idFor(const WindowFacts& w);
    bool covered(const std::string& key) const;
    void gone(std::map<std::string, Entry>::iterator it, std::deque<BackendEvent>& out);

    RootSize root_;
    LogicalRect layout_{};
    std::map<std::string, Entry> windows_;
    std::map<NativeId, std::string> byId_;
    std::vector<std::string> stacking_;
    std::function<bool(NativeId)> ours_;
    std::string active_;
    NativeId nextId_ = kSourceIdBit | 1;
    bool connected_ = false;
};

// When to try a peer again after it could not be reached, or answered
// nonsense, or nothing: soon at first, then less and less often, never
// rarer than every `most` ms. The waits start over only when the peer had
// answered sensibly and went on for `most` ms before it failed: one that
// takes the connection, or even answers, and then fails is not tried four
// times a second forever.
class Retry {
  public:
    explicit Retry(int64_t first = 250, int64_t most = 8000) : first_(first), most_(most) {}
    void failed(int64_t now) {
        if (answeredAt_ >= 0 && now - answeredAt_ >= most_) step_ = 0;
        answeredAt_ = -1;
        step_ = step_ ? std::min(step_ * 2, most_) : first_;
        at_ = now + step_;
    }
    // The peer answered sensibly.
    void answered(int64_t now) {
        if (answeredAt_ < 0) answeredAt_ = now;
        at_ = -1;
    }
    int64_t at() const { return at_; }
    // Whether a try is due: none was made yet, or the wait is over.
    bool due(int64_t now) const { return at_ < 0 || now >= at_; }

  private:
    int64_t first_, most_;
    int64_t step_ = 0;
    int64_t at_ = -1;
    int64_t answeredAt_ = -1;
};

// The earlier of two deadlines, -1 being none.
inline int64_t earlier(int64_t a, int64_t b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// How long a question to a peer may go unanswered before it is given up
// and asked again.
constexpr int64_t kAnswerWaitMs = 2000;

// What goes wrong with a peer, by kind.
enum class PeerFault { Missing, BadAnswer, NoAnswer, Gone };

// The first fault of each kind is said on standard error, once: the user
// learns why the character does not follow the windows, and a peer that
// keeps failing does not fill the log.
class FaultNotes {
  public:
    explicit FaultNotes(const char* source) : source_(source) {}
    void note(PeerFault kind, const std::string& words);

  private:
    const char* source_;
    unsigned said_ = 0;
};

} // namespace pm
