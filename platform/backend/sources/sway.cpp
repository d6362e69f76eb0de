// sway and i3: their IPC socket. The tree once, then window, workspace and
// binding events; each event asks for the tree again, which is what the
// events themselves may describe only half-way (a container's place is
// settled after its event is sent). Neither compositor sends an event when a
// floating window is moved or resized, so while the active window floats the
// tree is asked for twice a second as well; that request never holds up the
// program: the reply is taken when it comes.
#include "backend/sources/compositor_source.h"
#include "backend/sources/json_facts.h"
#include "backend/sources/local_socket.h"

#include <cstring>

namespace pm {
namespace {

using namespace json_facts;

constexpr char kMagic[6] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr size_t kHeader = sizeof kMagic + 8;
constexpr uint32_t kSubscribe = 2, kGetTree = 4;
constexpr uint32_t kEvent = 0x80000000u;
constexpr uint32_t kWorkspaceEvent = 0x80000000u, kWindowEvent = 0x80000003u,
                   kBindingEvent = 0x80000005u, kShutdownEvent = 0x80000006u;
constexpr int64_t kFloatingRefreshMs = 500;

std::string message(uint32_t type, std::string_view payload) {
    std::string m(kMagic, sizeof kMagic);
    uint32_t head[2] = {uint32_t(payload.size()), type}; // native byte order
    m.append(reinterpret_cast<const char*>(head), sizeof head);
    m.append(payload);
    return m;
}

LogicalRect rectOf(const json& node, const char* key) {
    const json* r = member(node, key);
    if (!r) return {};
    return LogicalRect{number(*r, "x"), number(*r, "y"), number(*r, "width"), number(*r, "height")};
}

bool isLeaf(const json& node) {
    for (const char* k : {"nodes", "floating_nodes"})
        if (const json* c = member(node, k); c && c->is_array() && !c->empty()) return false;
    return true;
}

// A view: a leaf container that shows a client (sway names its shell, i3
// its X window).
bool isView(const json& node) {
    std::string type = text(node, "type");
    if (type != "con" && type != "floating_con") return false;
    return isLeaf(node) && (member(node, "shell") || id(node, "window"));
}

struct Tree {
    std::vector<WindowFacts> windows;
    std::string active;
    bool activeFloats = false;
    LogicalRect layout{};
};

void walk(const json& node, bool floating, Tree& t) {
    for (const char* k : {"nodes", "floating_nodes"}) {
        const json* children = member(node, k);
        if (!children || !children->is_array()) continue;
        for (const json& c : *children) {
            bool floats = floating || std::strcmp(k, "floating_nodes") == 0 ||
                          text(c, "type") == "floating_con";
            if (text(c, "type") == "output" && text(c, "name") != "__i3") {
                LogicalRect r = rectOf(c, "rect");
                LogicalRect& l = t.layout;
                long x1 = std::max(l.x + l.cx, r.x + r.cx), y1 = std::max(l.y + l.cy, r.y + r.cy);
                l.x = std::min(l.x, r.x), l.y = std::min(l.y, r.y);
                l.cx = x1 - l.x, l.cy = y1 - l.y;
            }
            if (!isView(c)) {
                walk(c, floats, t);
                continue;
            }
            WindowFacts w;
            w.key = std::to_string(id(c, "id"));
            w.x11 = id(c, "window");
            // The title bar lies above the container's rect, as tall as its decoration.
            LogicalRect r = rectOf(c, "rect"), deco = rectOf(c, "deco_rect");
            if (deco.cy > 0 && deco.cy < 500) r.y -= deco.cy, r.cy += deco.cy;
            w.frame = r;
            w.shown = flag(c, "visible", true);
            w.title = text(c, "name");
            t.windows.push_back(w);
            if (flag(c, "focused")) {
                t.active = w.key;
                t.activeFloats = floats;
            }
        }
    }
}

class SwaySource : public CompositorSource {
  public:
    SwaySource(std::string path, RootSize root) : CompositorSource(std::move(root)), path_(std::move(path)) {}
    const char* name() const override { return "sway"; }

    void watch(std::vector<pollfd>& fds) override {
        if (sock_.isOpen()) fds.push_back(sock_.watch());
    }
    int64_t deadline() const override {
        return sock_.isOpen() ? refreshAt_ : first_ ? 0 : retry_.at();
    }
    void dispatch(const std::vector<pollfd>& ready, int64_t now, std::deque<BackendEvent>& out) override {
        if (!sock_.isOpen()) {
            if (first_ || retry_.due(now)) connect(now);
            return;
        }
        short revents = 0;
        for (const pollfd& p : ready)
            if (p.fd == sock_.fd()) revents = p.revents;
        LocalSocket::State s = sock_.pump(revents);
        if (!takeMessages(now, out) || s != LocalSocket::State::Open) {
            drop(now, out);
            return;
        }
        if (refreshAt_ >= 0 && now >= refreshAt_) {
            refreshAt_ = -1;
            askTree();
        }
    }

  private:
    void connect(int64_t now) {
        first_ = false;
        if (!sock_.open(path_)) {
            retry_.failed(now);
            return;
        }
        retry_.succeeded();
        setConnected(true);
        sock_.send(message(kSubscribe, R"(["window","workspace","binding","shutdown"])"));
        treeInFlight_ = treeWanted_ = false;
        askTree();
    }
    void drop(int64_t now, std::deque<BackendEvent>& out) {
        sock_.close();
        setConnected(false);
        forgetAll(out);
        refreshAt_ = -1;
        retry_.failed(now);
    }
    void askTree() {
        if (treeInFlight_) {
            treeWanted_ = true;
            return;
        }
        treeInFlight_ = true;
        treeWanted_ = false;
        sock_.send(message(kGetTree, ""));
    }
    // False when the peer speaks something else than this protocol.
    bool takeMessages(int64_t now, std::deque<BackendEvent>& out) {
        std::string& in = sock_.input();
        size_t at = 0;
        while (in.size() - at >= kHeader) {
            if (std::memcmp(in.data() + at, kMagic, sizeof kMagic) != 0) return false;
            uint32_t head[2];
            std::memcpy(head, in.data() + at + sizeof kMagic, sizeof head);
            if (head[0] > LocalSocket::kMaxInput) return false;
            if (in.size() - at - kHeader < head[0]) break;
            handle(head[1], in.substr(at + kHeader, head[0]), now, out);
            if (!sock_.isOpen()) return false; // the compositor said it ends
            at += kHeader + head[0];
        }
        in.erase(0, at);
        return true;
    }
    void handle(uint32_t type, const std::string& payload, int64_t now, std::deque<BackendEvent>& out) {
        if (type == kGetTree) {
            treeInFlight_ = false;
            json tree = parse(payload);
            if (!tree.is_discarded()) applyTree(tree, now, out);
            if (treeWanted_) askTree();
            return;
        }
        if (!(type & kEvent)) return; // the subscription's answer
        if (type == kShutdownEvent) {
            sock_.close(); // dropped by the caller
            return;
        }
        if (type == kWindowEvent) {
            // A closed window goes at once; the rest waits for the tree.
            json ev = parse(payload);
            if (!ev.is_discarded() && text(ev, "change") == "close")
                if (const json* c = member(ev, "container"))
                    remove(std::to_string(id(*c, "id")), out);
        }
        if (type == kWindowEvent || type == kWorkspaceEvent || type == kBindingEvent) askTree();
    }
    void applyTree(const json& root, int64_t now, std::deque<BackendEvent>& out) {
        Tree t;
        walk(root, false, t);
        setLayout(t.layout);
        replaceAll(t.windows, t.active, out);
        refreshAt_ = t.activeFloats ? now + kFloatingRefreshMs : -1;
    }

    std::string path_;
    LocalSocket sock_;
    Retry retry_;
    bool first_ = true;
    bool treeInFlight_ = false, treeWanted_ = false;
    int64_t refreshAt_ = -1;
};

} // namespace

std::unique_ptr<WindowSource> createSwaySource(const std::string& socketPath, RootSize root) {
    if (socketPath.empty()) return nullptr;
    return std::make_unique<SwaySource>(socketPath, std::move(root));
}

} // namespace pm
